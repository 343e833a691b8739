#include "end.h"

#include "engine.h"
#include "node.h"

#include <QObject>
#include <QVariant>

namespace platform {

namespace {
const char* const ENDED = "_platform_ended";
} // namespace

void end(QObject* obj) {
    if (!obj || is_ended(obj))
        return;
    obj->setProperty(ENDED, true);
    if (auto* node = dynamic_cast<Node*>(obj))
        node->ending();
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
