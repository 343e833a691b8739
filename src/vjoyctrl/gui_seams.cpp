#include "gui_seams.h"

#include "tuvi/tuvi.h"

#include <QGraphicsScene>
#include <QWidget>

namespace vjoyctrl {

QObject* make_task_canvas(QWidget* content, QObject* parent) {
    // An off-screen scene holding the content through one proxy widget.
    auto* canvas = new QGraphicsScene(parent);
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->addWidget(content);
    return canvas;
}

QObject* spawn_filtered_logger(const QString& filter) {
    auto* c = tuvi::core();
    if (!c)
        return nullptr;
    QObject* logger = c->spawn_module(QStringLiteral("logger"));
    if (logger)
        QMetaObject::invokeMethod(logger, "set_filter", Qt::DirectConnection, Q_ARG(QString, filter));
    return logger;
}

} // namespace vjoyctrl
