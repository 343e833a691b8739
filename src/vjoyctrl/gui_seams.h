#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace vjoyctrl {

// The task's canvas (a tuvi::Canvas named "canvas") holding `content`; owned by
// `parent`.
QObject* make_task_canvas(QWidget* content, QObject* parent);

// Spawns a logger module that shows only the entries whose text holds `filter`.
// Null when no logger could be spawned (spawn_module logged why).
QObject* spawn_filtered_logger(const QString& filter);

// Ends a logger module spawned by spawn_filtered_logger (its task goes with it).
void end_logger(QObject* logger);

} // namespace vjoyctrl
