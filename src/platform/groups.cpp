#include "groups.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Each group maps its members to the order they joined; each member knows its
// groups, so joining, leaving and being destroyed cost O(1) per group.
struct Registry {
    QHash<QString, QHash<QObject*, quint64>> groups;
    QHash<QObject*, QSet<QString>> memberships;
    QHash<QObject*, QMetaObject::Connection> watches;
    quint64 seq = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

void forget_all(QObject* obj) {
    Registry& r = registry();
    const QSet<QString> names = r.memberships.take(obj);
    for (const QString& name : names) {
        auto it = r.groups.find(name);
        if (it == r.groups.end())
            continue;
        it->remove(obj);
        if (it->isEmpty())
            r.groups.erase(it);
    }
    r.watches.remove(obj);
}

// Child-index path from the root down to obj.
std::vector<int> index_path(const QObject* obj, const QObject** root) {
    std::vector<int> path;
    const QObject* cur = obj;
    while (const QObject* parent = cur->parent()) {
        path.push_back(int(parent->children().indexOf(const_cast<QObject*>(cur))));
        cur = parent;
    }
    *root = cur;
    std::reverse(path.begin(), path.end());
    return path;
}

QList<QObject*> sorted(const QString& group, bool reverse) {
    Registry& r = registry();
    auto it = r.groups.constFind(group);
    if (it == r.groups.constEnd())
        return {};
    struct Key {
        QObject* obj;
        const QObject* root;
        quint64 root_seq;
        std::vector<int> path;
    };
    std::vector<Key> keys;
    keys.reserve(it->size());
    QHash<const QObject*, quint64> root_seq;
    for (auto m = it->constBegin(); m != it->constEnd(); ++m) {
        Key k{m.key(), nullptr, 0, {}};
        k.path = index_path(m.key(), &k.root);
        // A root is ordered by the earliest member that joined under it.
        auto rs = root_seq.find(k.root);
        if (rs == root_seq.end())
            root_seq.insert(k.root, m.value());
        else if (m.value() < *rs)
            *rs = m.value();
        keys.push_back(std::move(k));
    }
    for (Key& k : keys)
        k.root_seq = root_seq.value(k.root);
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.root != b.root)
            return a.root_seq < b.root_seq;
        return a.path < b.path;
    });
    QList<QObject*> out;
    out.reserve(qsizetype(keys.size()));
    for (const Key& k : keys)
        out.append(k.obj);
    if (reverse)
        std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

void add_to_group(QObject* obj, const QString& group) {
    if (!obj)
        return;
    Registry& r = registry();
    auto& members = r.groups[group];
    if (members.contains(obj))
        return;
    members.insert(obj, r.seq++);
    auto& names = r.memberships[obj];
    if (names.isEmpty())
        r.watches.insert(obj,
                         QObject::connect(obj, &QObject::destroyed, [obj] { forget_all(obj); }));
    names.insert(group);
}

void remove_from_group(QObject* obj, const QString& group) {
    Registry& r = registry();
    auto it = r.groups.find(group);
    if (it == r.groups.end() || !it->remove(obj))
        return;
    if (it->isEmpty())
        r.groups.erase(it);
    auto names = r.memberships.find(obj);
    names->remove(group);
    if (names->isEmpty()) {
        r.memberships.erase(names);
        QObject::disconnect(r.watches.take(obj));
    }
}

bool is_in_group(const QObject* obj, const QString& group) {
    const Registry& r = registry();
    auto it = r.groups.constFind(group);
    return it != r.groups.constEnd() && it->contains(const_cast<QObject*>(obj));
}

QList<QObject*> group_members(const QString& group) {
    return sorted(group, false);
}

QList<QObject*> group_members_reverse(const QString& group) {
    return sorted(group, true);
}

bool tree_order_less(const QObject* a, const QObject* b) {
    const QObject* ra = nullptr;
    const QObject* rb = nullptr;
    auto pa = index_path(a, &ra);
    auto pb = index_path(b, &rb);
    if (ra != rb)
        return ra < rb;
    return pa < pb;
}

} // namespace platform
