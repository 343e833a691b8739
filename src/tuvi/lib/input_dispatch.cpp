#include "input_dispatch.h"

#include "canvas.h"
#include "platform/groups.h"
#include "platform/node.h"
#include "root_canvas.h"
#include "tuvi/tuvi.h"

#include <QGraphicsProxyWidget>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace tuvi {

namespace {

Canvas* canvas_of_top_level(QWidget* top) {
    if (QGraphicsProxyWidget* proxy = top->graphicsProxyWidget())
        return qobject_cast<Canvas*>(proxy->scene());
    return nullptr;
}

// Index of obj among its logical parent's children; objects that are not child
// objects (canvas content, root view) come after every child.
int logical_index(const QObject* obj, const QObject* parent) {
    const qsizetype i = parent->children().indexOf(const_cast<QObject*>(obj));
    return i >= 0 ? int(i) : int(parent->children().size());
}

std::vector<int> logical_path(const QObject* obj, const QObject** root) {
    std::vector<int> path;
    const QObject* cur = obj;
    for (int guard = 0; guard < 4096; ++guard) {
        const QObject* parent = logical_parent(cur);
        if (!parent)
            break;
        path.push_back(logical_index(cur, parent));
        cur = parent;
    }
    *root = cur;
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

QObject* logical_parent(const QObject* obj) {
    if (!obj)
        return nullptr;
    if (obj->isWidgetType()) {
        auto* w = static_cast<const QWidget*>(obj);
        if (QWidget* p = w->parentWidget())
            return p;
        if (Canvas* c = canvas_of_top_level(const_cast<QWidget*>(w)))
            return c;
        RootCanvas* root = RootCanvas::instance();
        if (root && root->view() == w)
            return root->logical_parent();
        return nullptr;
    }
    return obj->parent();
}

QObject* view_of(QObject* obj) {
    for (QObject* o = obj; o; o = o->parent()) {
        if (o->isWidgetType()) {
            QWidget* top = static_cast<QWidget*>(o)->window();
            if (Canvas* c = canvas_of_top_level(top))
                return c;
            RootCanvas* root = RootCanvas::instance();
            if (root && root->view() == top)
                return top;
            return nullptr;
        }
        if (o != obj)
            if (auto* c = qobject_cast<Canvas*>(o))
                return c;
    }
    return nullptr;
}

InputView* as_input_view(QObject* view) {
    if (auto* c = qobject_cast<Canvas*>(view))
        return c;
    RootCanvas* root = RootCanvas::instance();
    if (root && view && root->view() == view)
        return root;
    return nullptr;
}

InputView* input_view_of(QObject* obj) {
    QObject* v = view_of(obj);
    if (!v) {
        RootCanvas* root = RootCanvas::instance();
        return root;
    }
    return as_input_view(v);
}

QString input_group_name(QObject* view) {
    return QStringLiteral("_canvas_input") + QString::number(platform::instance_id(view));
}

QString canvas_input_group_of(QObject* obj) {
    QObject* v = view_of(obj);
    if (!v)
        if (Tuvi* core = Tuvi::instance())
            return core->canvas_input_group(obj);
    if (!v && RootCanvas::instance())
        v = RootCanvas::instance()->view();
    return v ? input_group_name(v) : QString();
}

void enable_canvas_input(QObject* obj) {
    const QString g = obj ? canvas_input_group_of(obj) : QString();
    if (!g.isEmpty())
        platform::add_to_group(obj, g);
}

void disable_canvas_input(QObject* obj) {
    const QString g = obj ? canvas_input_group_of(obj) : QString();
    if (!g.isEmpty())
        platform::remove_from_group(obj, g);
}

void dispatch_input(const QString& group, const platform::InputEvent& event) {
    const QList<QObject*> members = platform::group_members(group);
    if (members.isEmpty())
        return;
    struct Key {
        QPointer<QObject> obj;
        int root_rank;
        std::vector<int> path;
    };
    std::vector<Key> keys;
    std::vector<const QObject*> roots;
    for (QObject* m : members) {
        const QObject* root = nullptr;
        Key k{m, 0, logical_path(m, &root)};
        auto it = std::find(roots.begin(), roots.end(), root);
        k.root_rank = int(it - roots.begin());
        if (it == roots.end())
            roots.push_back(root);
        keys.push_back(std::move(k));
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.root_rank != b.root_rank)
            return a.root_rank > b.root_rank;
        return a.path > b.path;
    });
    for (const Key& k : keys) {
        QObject* obj = k.obj.data();
        // Members that left during dispatch are skipped.
        if (!obj || !platform::is_in_group(obj, group))
            continue;
        if (auto* r = dynamic_cast<CanvasInputReceiver*>(obj))
            r->_canvas_input(event);
    }
}

bool shown_in_view(const QWidget* w) {
    if (!w)
        return false;
    const QWidget* top = w->window();
    return !top->isHidden() && w->isVisibleTo(top);
}

} // namespace tuvi
