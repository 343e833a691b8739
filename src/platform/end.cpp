#include "end.h"

#include "engine.h"
#include "node.h"

#include <QCoreApplication>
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

// The ENDED property: absent, HEARD (end_with_owner) or DETACHED (end).
const int HEARD = 1;
const int DETACHED = 2;

int ended_state(const QObject* obj) { return obj->property(ENDED).toInt(); }

void hear_ending(QObject* obj) {
    if (auto* node = dynamic_cast<Node*>(obj))
        node->ending();
}
} // namespace

void end(QObject* obj) {
    if (!obj)
        return;
    const int state = ended_state(obj);
    if (state == DETACHED)
        return;
    obj->setProperty(ENDED, DETACHED);
    if (state != HEARD)
        hear_ending(obj);
    if (obj->isWidgetType())
        detach_widget(static_cast<QWidget*>(obj));
    obj->setParent(nullptr);
    if (auto* engine = Engine::instance())
        engine->free_later(obj);
    else
        obj->deleteLater();
}

void end_with_owner(QObject* obj) {
    if (!obj || ended_state(obj) != 0)
        return;
    obj->setProperty(ENDED, HEARD);
    hear_ending(obj);
}

bool is_ended(const QObject* obj) {
    return obj && ended_state(obj) != 0;
}

void free_at_end_of_frame(std::shared_ptr<void> keep) {
    if (!keep)
        return;
    if (auto* engine = Engine::instance())
        engine->defer([keep] {});
    else if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [keep] {}, Qt::QueuedConnection);
}

} // namespace platform
