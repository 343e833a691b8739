#include "end.h"

#include "engine.h"
#include "node.h"

#include <QObject>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {
const char* const ENDED = "_platform_ended";

// A widget leaves its window hidden and without focus: Qt's ancestors keep a
// pointer to the child that had the focus, which detaching does not clear, and
// a later setFocus in that window would follow it into the freed widget.
void detach_widget(QWidget* w) {
    for (QWidget* a = w; a; a = a->parentWidget())
        if (QWidget* f = a->focusWidget(); f && (f == w || w->isAncestorOf(f)))
            f->clearFocus();
    w->hide();
}
} // namespace

void end(QObject* obj) {
    if (!obj || is_ended(obj))
        return;
    obj->setProperty(ENDED, true);
    if (auto* node = dynamic_cast<Node*>(obj))
        node->ending();
    if (obj->isWidgetType())
        detach_widget(static_cast<QWidget*>(obj));
    obj->setParent(nullptr);
    if (auto* engine = Engine::instance())
        engine->free_later(obj);
    else
        obj->deleteLater();
}

bool is_ended(const QObject* obj) {
    return obj && obj->property(ENDED).toBool();
}

} // namespace platform
