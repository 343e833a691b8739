#include "logger_module.h"

#include "log_control.h"
#include "platform/end.h"
#include "platform/icons.h"
#include "platform/scene_registry.h"
#include "rlib/rlib.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_style.h"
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
    gui->setStyleSheet(
        QStringLiteral(
            "#logger_gui { background: %1; }"
            "#log { background: %1; color: %2; border: none;"
            " font-family: monospace; font-size: 14px; selection-background-color: %3; }")
            .arg(canvas_style::css(canvas_style::FIELD), canvas_style::css(canvas_style::LOG_TEXT),
                 canvas_style::css(canvas_style::LOG_SELECTION)));
    auto* layout = new QVBoxLayout(gui);
    layout->setContentsMargins(8, 8, 8, 8);
    mLog = new LogControl(gui);
    layout->addWidget(mLog);
    gui->resize(640, 480);
    mCanvas->set_min_size(QSize(200, 120));
    mCanvas->set_content(gui);
}

// The task goes with mTask, before the canvas.
LoggerModule::~LoggerModule() = default;

void LoggerModule::ready() {
    Tuvi* c = core();
    if (!c || mTask.is_added())
        return;
    mTask.set_name(QStringLiteral("Logger"));
    mTask.set_icon(mIcon);
    mTask.set_canvas(mCanvas);
    mTask.set_ops({{}, platform::FuncRef::make([this] { kill(); })});
    mTask.add();
    connect(c, &Tuvi::new_log_entry3, this, &LoggerModule::on_entry);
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
    if (!core())
        return;
    log_debug(this, QVariantList{QStringLiteral("kill()")});
    platform::end(this);
}

void LoggerModule::ending() {
    qCDebug(lc_logger) << "logger ended, filter:" << mFilter.value_or(QString());
    if (Tuvi* c = core())
        disconnect(c, &Tuvi::new_log_entry3, this, &LoggerModule::on_entry);
    mTask.reset();
}

void register_logger_scenes() {
    platform::register_scene<LoggerModule>(QStringLiteral("tuvi/logger/logger"));
}

} // namespace tuvi
