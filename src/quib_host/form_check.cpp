#include "form_check.h"

#include "resource_policy.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

namespace quib_host {

namespace {

const QSet<QString>& allowed() {
    static const QSet<QString> classes = {
        // containers
        QStringLiteral("QWidget"), QStringLiteral("QFrame"), QStringLiteral("Line"),
        QStringLiteral("QGroupBox"), QStringLiteral("QTabWidget"), QStringLiteral("QStackedWidget"),
        // controls
        QStringLiteral("QLabel"), QStringLiteral("QPushButton"), QStringLiteral("QToolButton"),
        QStringLiteral("QRadioButton"), QStringLiteral("QCheckBox"), QStringLiteral("QSlider"),
        QStringLiteral("QDial"), QStringLiteral("QSpinBox"), QStringLiteral("QDoubleSpinBox"),
        QStringLiteral("QComboBox"), QStringLiteral("QLineEdit"), QStringLiteral("QProgressBar"),
        // layouts
        QStringLiteral("QVBoxLayout"), QStringLiteral("QHBoxLayout"), QStringLiteral("QGridLayout"),
        QStringLiteral("QFormLayout"), QStringLiteral("QStackedLayout"),
        // the actions of buttons and menus-less forms
        QStringLiteral("QAction"), QStringLiteral("QActionGroup")};
    return classes;
}

bool is_image_element(const QString& name) {
    static const QSet<QString> names = {
        QStringLiteral("pixmap"),    QStringLiteral("iconset"),     QStringLiteral("normaloff"),
        QStringLiteral("normalon"),  QStringLiteral("disabledoff"), QStringLiteral("disabledon"),
        QStringLiteral("activeoff"), QStringLiteral("activeon"),    QStringLiteral("selectedoff"),
        QStringLiteral("selectedon")};
    return names.contains(name);
}

// True when path names a file at or below root (both made absolute and clean;
// links are resolved where the file exists).
bool inside(const QString& root, const QString& path) {
    const QString base = QFileInfo(root).canonicalFilePath();
    if (base.isEmpty())
        return false;
    const QString absolute = QDir(base).absoluteFilePath(path);
    const QFileInfo info(absolute);
    const QString resolved = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(absolute);
    return resolved.startsWith(base + QLatin1Char('/'));
}

FormCheck refuse_class(const QString& what, const QString& class_name) {
    FormCheck c;
    c.reason = what + QLatin1Char(' ') + class_name + QStringLiteral(" is not allowed");
    c.refused_class = class_name;
    return c;
}

} // namespace

bool is_allowed_form_class(const QString& class_name) {
    return allowed().contains(class_name);
}

QStringList allowed_form_classes() {
    QStringList list(allowed().begin(), allowed().end());
    list.sort();
    return list;
}

FormCheck check_form(const QByteArray& xml, const QString& package_dir) {
    QXmlStreamReader reader(xml);
    QStringList open; // names of the elements around the current token
    QStringList widget_names;
    int elements = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!open.isEmpty())
                open.removeLast();
            continue;
        }
        if (token == QXmlStreamReader::Characters) {
            // An image file, as text of <pixmap>, <iconset> or a state element.
            const QString path = reader.text().toString().trimmed();
            if (!open.isEmpty() && is_image_element(open.last()) && !path.isEmpty()) {
                FormCheck c;
                if (!inside(package_dir, path)) {
                    c.reason = QStringLiteral("image outside the package: ") + path;
                    return c;
                }
                const QString problem =
                    ResourcePolicy::file_problem(package_dir, path, package_dir);
                if (!problem.isEmpty() && !problem.startsWith(QLatin1String("no such file"))) {
                    c.reason = QStringLiteral("image ") + problem;
                    return c;
                }
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The loader takes element names in any letter case.
        const QString name = reader.name().toString().toLower();
        const QString parent = open.isEmpty() ? QString() : open.last();
        open << name;
        if (++elements > MAX_ELEMENTS) {
            FormCheck c;
            c.reason = QStringLiteral("the form has more than %1 elements").arg(MAX_ELEMENTS);
            return c;
        }
        if (open.size() > MAX_DEPTH) {
            FormCheck c;
            c.reason = QStringLiteral("the form nests deeper than %1 elements").arg(MAX_DEPTH);
            return c;
        }
        if (name == QLatin1String("iconset") &&
            reader.attributes().hasAttribute(QLatin1String("theme"))) {
            FormCheck c;
            c.reason = QStringLiteral("icon theme images are not allowed");
            return c;
        }
        if (name == QLatin1String("class") && parent == QLatin1String("customwidget")) {
            return refuse_class(QStringLiteral("custom widget"), reader.readElementText());
        } else if (name == QLatin1String("widget") || name == QLatin1String("layout") ||
                   name == QLatin1String("action") || name == QLatin1String("actiongroup")) {
            QString class_name = reader.attributes().value(QLatin1String("class")).toString();
            if (name == QLatin1String("action"))
                class_name = QStringLiteral("QAction");
            else if (name == QLatin1String("actiongroup"))
                class_name = QStringLiteral("QActionGroup");
            if (!is_allowed_form_class(class_name))
                return refuse_class(QStringLiteral("class"),
                                    class_name.isEmpty() ? QStringLiteral("(none)") : class_name);
            const QString object_name = reader.attributes().value(QLatin1String("name")).toString();
            if (name == QLatin1String("widget") && !object_name.isEmpty())
                widget_names << object_name;
        }
    }
    if (reader.hasError()) {
        FormCheck c;
        c.malformed = true;
        c.reason = QStringLiteral("form XML error at line %1: %2")
                       .arg(reader.lineNumber())
                       .arg(reader.errorString());
        return c;
    }
    FormCheck c;
    c.ok = true;
    c.widget_names = widget_names;
    return c;
}

} // namespace quib_host
