#include "gui_seams.h"

#include "tuvi/lib/canvas.h"
#include "tuvi/logger/logger_module.h"
#include "tuvi/tuvi.h"

#include <QWidget>

namespace vjoyctrl {

QObject* make_task_canvas(QWidget* content, QObject* parent) {
    auto* canvas = new tuvi::Canvas(parent);
    canvas->setObjectName(QStringLiteral("canvas"));
    content->resize(content->sizeHint().expandedTo(QSize(480, 320)));
    canvas->set_content(content);
    return canvas;
}

QObject* spawn_filtered_logger(const QString& filter) {
    auto* c = tuvi::core();
    if (!c)
        return nullptr;
    QObject* logger = c->spawn_module(QStringLiteral("logger"));
    if (auto* module = qobject_cast<tuvi::LoggerModule*>(logger))
        module->set_filter(filter);
    return logger;
}

void end_logger(QObject* logger) {
    if (auto* module = qobject_cast<tuvi::LoggerModule*>(logger))
        module->kill();
}

} // namespace vjoyctrl
