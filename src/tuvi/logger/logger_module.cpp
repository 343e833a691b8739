#include "logger_module.h"

#include "log_control.h"
#include "platform/engine.h"
#include "platform/icons.h"
#include "platform/scene_registry.h"
#include "rlib/rlib.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/tuvi.h"

#include <QVBoxLayout>

namespace tuvi {

LoggerModule::LoggerModule() {
    setObjectName(QStringLiteral("logger"));
    mIcon = platform::load_icon(QStringLiteral("tuvi/logger/logger.svg"), 48);
    mCanvas = new Canvas(this);
    mCanvas->setObjectName(QStringLiteral("canvas"));
    auto* gui = new QWidget;
    gui->setObjectName(QStringLiteral("logger_gui"));
    gui->setStyleSheet(QStringLiteral(
        "#logger_gui { background: #11171d; }"
        "QPlainTextEdit { background: #11171d; color: #dfe6ee; border: none;"
        " font-family: monospace; font-size: 14px; selection-background-color: #2f4a66; }"));
    auto* layout = new QVBoxLayout(gui);
    layout->setContentsMargins(8, 8, 8, 8);
    mLog = new LogControl(gui);
    layout->addWidget(mLog);
    gui->resize(640, 480);
    mCanvas->set_min_size(QSize(200, 120));
    mCanvas->set_content(gui);
}

LoggerModule::~LoggerModule() {
    if (mTaskId >= 0)
        if (Tuvi* core = Tuvi::instance())
            core->remove_task(mTaskId);
}

void LoggerModule::ready() {
    Tuvi* core = Tuvi::instance();
    if (!core || mTaskId >= 0)
        return;
    mTaskId = core->add_task({
        {QStringLiteral("name"), QStringLiteral("Logger")},
        {QStringLiteral("icon"), mIcon},
        {QStringLiteral("canvas"), QVariant::fromValue<QObject*>(mCanvas)},
    });
    connect(core, &Tuvi::new_log_entry3, this, &LoggerModule::on_entry);
}

namespace {
QString source_text(const QObject* source) {
    QString src = source ? platform::absolute_path(source) : QString();
    if (src.startsWith(QLatin1String("/root/tuvi")))
        src = src.mid(6);
    return src;
}

QString level_colour(const QString& level) {
    if (level == QLatin1String("error"))
        return QStringLiteral("red");
    if (level == QLatin1String("notice"))
        return QStringLiteral("orange");
    return {};
}
} // namespace

std::optional<QList<LogSpan>> LoggerModule::entry_spans(const QObject* source, const QString& level,
                                                        const QVariant& content,
                                                        const std::optional<QString>& filter) {
    if (filter && !format_entry(source, level, content, filter))
        return std::nullopt;
    const LogSpan text{rlib::to_text(content) + QLatin1Char('\n'), level_colour(level)};
    if (filter)
        return QList<LogSpan>{text};
    return QList<LogSpan>{{source_text(source) + QLatin1Char('\n'), QStringLiteral("grey")}, text};
}

std::optional<QString> LoggerModule::format_entry(const QObject* source, const QString& level,
                                                  const QVariant& content,
                                                  const std::optional<QString>& filter) {
    const QString src = source_text(source);
    QString text = rlib::to_text(content);
    if (level == QLatin1String("error"))
        text = QStringLiteral("[color=red]") + text + QStringLiteral("[/color]");
    else if (level == QLatin1String("notice"))
        text = QStringLiteral("[color=orange]") + text + QStringLiteral("[/color]");
    const QString entry = QStringLiteral("[color=grey]") + src + QStringLiteral("[/color]\n") +
                          text + QLatin1Char('\n');
    if (!filter)
        return entry;
    if (!entry.contains(*filter))
        return std::nullopt;
    return text + QLatin1Char('\n');
}

void LoggerModule::on_entry(QObject* source, const QString& level, const QVariant& content) {
    if (auto entry = entry_spans(source, level, content, mFilter))
        mLog->add_entry(*entry);
}

void LoggerModule::kill() {
    Tuvi* core = Tuvi::instance();
    if (!core)
        return;
    core->log_debug(this, QVariantList{QStringLiteral("kill()")});
    disconnect(core, &Tuvi::new_log_entry3, this, &LoggerModule::on_entry);
    if (mTaskId >= 0) {
        const int id = mTaskId;
        mTaskId = -1;
        core->remove_task(id);
    }
    // The module leaves its holder now and is destroyed at the end of the frame.
    setParent(nullptr);
    if (auto* engine = platform::Engine::instance())
        engine->free_later(this);
    else
        deleteLater();
}

void register_logger_scenes() {
    platform::register_scene<LoggerModule>(QStringLiteral("tuvi/logger/logger"));
}

} // namespace tuvi
