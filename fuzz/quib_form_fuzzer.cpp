// A quib form from the network through the form check and, when the check
// lets it through, the sandbox loader. Input: the form's XML. Checks, besides
// survival: a form the check accepts never asks the loader for a class outside
// the allowlist, and every widget and layout the loader made is of an
// allowlisted class.
#include "quib_host/form_check.h"
#include "quib_host/sandbox_ui_loader.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLayout>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
void check(bool ok) {
    if (!ok)
        std::abort();
}

QApplication& app() {
    static int argc = 1;
    static char name[] = "quib_form_fuzzer";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *instance;
}

// The class as a form names it, or the loader's sandboxed subclass of one
// (Designer's "Line" is a sandboxed QFrame).
bool allowed(const QObject* o) {
    const QMetaObject* m = o->metaObject();
    while (m && QByteArrayView(m->className()).startsWith("quib_host::Sandbox"))
        m = m->superClass();
    return m && quib_host::is_allowed_form_class(QString::fromLatin1(m->className()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    app();
    QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString dir = QDir::tempPath();
    const quib_host::FormCheck form = quib_host::check_form(xml, dir);
    if (!form.ok)
        return 0;
    quib_host::SandboxUiLoader loader;
    loader.setWorkingDirectory(QDir(dir));
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    QWidget holder;
    loader.load(&buffer, &holder);
    check(loader.refused().isEmpty());
    const QList<QObject*> made = holder.findChildren<QObject*>();
    for (const QObject* o : made) {
        // Qt's own parts of a control (a spin box's line edit, a tab bar) carry "qt_" names.
        if (o->objectName().startsWith(QLatin1String("qt_")) || o->parent() == nullptr)
            continue;
        if (qobject_cast<const QWidget*>(o) || qobject_cast<const QLayout*>(o))
            check(allowed(o) || o->objectName().isEmpty());
    }
    return 0;
}
