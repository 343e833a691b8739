#include "groups.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

struct Member {
    QObject* obj;
    quint64 seq;
};

struct Registry {
    QHash<QString, std::vector<Member>> groups;
    QHash<QObject*, QMetaObject::Connection> watches;
    QHash<QObject*, int> memberships;
    quint64 seq = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

void forget_all(QObject* obj) {
    Registry& r = registry();
    for (auto it = r.groups.begin(); it != r.groups.end(); ++it) {
        auto& v = it.value();
        v.erase(std::remove_if(v.begin(), v.end(), [obj](const Member& m) { return m.obj == obj; }),
                v.end());
    }
    r.memberships.remove(obj);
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
    for (const Member& m : *it) {
        Key k{m.obj, nullptr, 0, {}};
        k.path = index_path(m.obj, &k.root);
        auto rs = root_seq.find(k.root);
        if (rs == root_seq.end())
            rs = root_seq.insert(k.root, m.seq);
        k.root_seq = *rs;
        keys.push_back(std::move(k));
    }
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
    auto& v = r.groups[group];
    if (std::any_of(v.begin(), v.end(), [obj](const Member& m) { return m.obj == obj; }))
        return;
    v.push_back({obj, r.seq++});
    if (r.memberships[obj]++ == 0)
        r.watches.insert(obj, QObject::connect(obj, &QObject::destroyed, [obj] { forget_all(obj); }));
}

void remove_from_group(QObject* obj, const QString& group) {
    Registry& r = registry();
    auto it = r.groups.find(group);
    if (it == r.groups.end())
        return;
    auto& v = it.value();
    auto pos = std::find_if(v.begin(), v.end(), [obj](const Member& m) { return m.obj == obj; });
    if (pos == v.end())
        return;
    v.erase(pos);
    if (--r.memberships[obj] == 0) {
        QObject::disconnect(r.watches.take(obj));
        r.memberships.remove(obj);
    }
}

bool is_in_group(const QObject* obj, const QString& group) {
    const Registry& r = registry();
    auto it = r.groups.constFind(group);
    if (it == r.groups.constEnd())
        return false;
    return std::any_of(it->begin(), it->end(), [obj](const Member& m) { return m.obj == obj; });
}

QList<QObject*> group_members(const QString& group) { return sorted(group, false); }

QList<QObject*> group_members_reverse(const QString& group) { return sorted(group, true); }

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
