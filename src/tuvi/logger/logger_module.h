#pragma once

#include "log_control.h"
#include "platform/node.h"
#include "tuvi/task_handle.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <optional>

namespace tuvi {

class Canvas;

// The "Logger" task: shows every log entry of the core, coloured by level,
// optionally only those of one source.
class LoggerModule : public QObject, public platform::Node {
    Q_OBJECT
  public:
    LoggerModule();
    ~LoggerModule() override;

    void ready() override;
    void ending() override;
    void set_filter(const QString& filter) { mFilter = filter; }
    // Ends the module (its task goes at once).
    void kill();

    int task_id() const { return mTask.id(); }
    Canvas* canvas() const { return mCanvas; }
    LogControl* log_view() const { return mLog; }

    // The text shown for an entry (with markup), or nothing when the filter drops it.
    static std::optional<QString> format_entry(const QObject* source, const QString& level,
                                               const QVariant& content,
                                               const std::optional<QString>& filter);
    // The same entry as the view shows it: the source and content texts literally
    // (markup inside them is text), in the level's colours.
    static std::optional<QList<LogSpan>> entry_spans(const QObject* source, const QString& level,
                                                     const QVariant& content,
                                                     const std::optional<QString>& filter);

  private:
    void on_entry(QObject* source, const QString& level, const QVariant& content);

    TaskHandle mTask;
    std::optional<QString> mFilter;
    QImage mIcon;
    Canvas* mCanvas;
    LogControl* mLog;
};

void register_logger_scenes();

} // namespace tuvi
