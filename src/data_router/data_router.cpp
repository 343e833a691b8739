#include "data_router.h"

#include "platform/end.h"
#include "platform/groups.h"
#include "platform/icons.h"
#include "platform/meta.h"

#include <algorithm>

namespace data_router {

Q_LOGGING_CATEGORY(lc_router, "tuvi.data_router", QtWarningMsg)

namespace {

DataRouter* gRouter = nullptr;

const QString INPUT_GROUP = QStringLiteral("data_router_input_ports");
const QString OUTPUT_GROUP = QStringLiteral("data_router_output_ports");

QObject* child_named(const QObject* parent, const QString& name) {
    for (QObject* c : parent->children())
        if (c->objectName() == name)
            return c;
    return nullptr;
}

// Set on a port once it was removed (it stays in place while objects are below it).
const char* const REMOVED_MARK = "_data_router_removed";

bool holds(const QObject* root, const QObject* node) {
    for (const QObject* cur = node ? node->parent() : nullptr; cur; cur = cur->parent())
        if (cur == root)
            return true;
    return false;
}

bool is_path_object(const QObject* obj) {
    return !qobject_cast<const InputPort*>(obj) && !qobject_cast<const OutputPort*>(obj);
}

QString path_in_tree(const QObject* node) {
    // The router's roots are "input_ports" and "output_ports", children of the router.
    QStringList names;
    for (const QObject* cur = node; cur; cur = cur->parent()) {
        const QObject* parent = cur->parent();
        if (!parent)
            return {};
        if (qobject_cast<const DataRouter*>(parent)) {
            std::reverse(names.begin(), names.end());
            return names.join(QLatin1Char('/'));
        }
        names.append(cur->objectName());
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------- InputPort

InputPort::InputPort(const QString& name) { setObjectName(name); }

InputPort::~InputPort() {
    for (OutputPort* src : mSources)
        src->drop_input(this);
}

QString InputPort::get_port_path() const { return path_in_tree(this); }

void InputPort::put_data(const QVariant& value) {
    // One copy and a swap: cheaper than moving out and assigning.
    QVariant old(value);
    old.swap(mData);
    emit data_changed(old, mData);
}

// ---------------------------------------------------------------- OutputPort

OutputPort::OutputPort(const QString& name) { setObjectName(name); }

OutputPort::~OutputPort() {
    for (InputPort* in : mConnections)
        in->mSources.erase(std::remove(in->mSources.begin(), in->mSources.end(), this),
                           in->mSources.end());
}

QString OutputPort::get_port_path() const { return path_in_tree(this); }

void OutputPort::put_data(const QVariant& value) {
    mData = value;
    // Indexed: a listener may remove connections while the value travels.
    for (size_t i = 0; i < mConnections.size(); ++i)
        mConnections[i]->put_data(mData);
}

bool OutputPort::put_if_changed(const QVariant& value) {
    if (mData == value)
        return false;
    put_data(value);
    return true;
}

QVariant OutputPort::access_data() {
    emit data_access();
    return mData;
}

bool OutputPort::add_connection(InputPort* input) {
    // A removed port never takes part in a connection again.
    if (!input || input->property(REMOVED_MARK).toBool() || property(REMOVED_MARK).toBool())
        return false;
    if (std::find(mConnections.begin(), mConnections.end(), input) != mConnections.end())
        return true;
    mConnections.push_back(input);
    input->mSources.push_back(this);
    emit connections_changed();
    if (!mData.isNull())
        put_data(mData);
    return true;
}

bool OutputPort::remove_connection(InputPort* input) {
    auto it = std::find(mConnections.begin(), mConnections.end(), input);
    if (it != mConnections.end()) {
        drop_input(input);
        input->mSources.erase(std::remove(input->mSources.begin(), input->mSources.end(), this),
                              input->mSources.end());
    }
    return true;
}

void OutputPort::drop_input(InputPort* input) {
    auto it = std::find(mConnections.begin(), mConnections.end(), input);
    if (it == mConnections.end())
        return;
    mConnections.erase(it);
    emit connections_changed();
}

QList<InputPort*> OutputPort::get_connections() const {
    return QList<InputPort*>(mConnections.begin(), mConnections.end());
}

// ---------------------------------------------------------------- DataRouter

DataRouter::DataRouter(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("data_router"));
    mInputRoot = new QObject(this);
    mInputRoot->setObjectName(QStringLiteral("input_ports"));
    mOutputRoot = new QObject(this);
    mOutputRoot->setObjectName(QStringLiteral("output_ports"));
    gRouter = this;
}

DataRouter::~DataRouter() {
    if (gRouter == this)
        gRouter = nullptr;
}

DataRouter* DataRouter::instance() { return gRouter; }

QObject* DataRouter::lookup(QObject* root, const QString& path) const {
    if (path.isEmpty())
        return nullptr;
    QObject* cur = root;
    for (const QString& seg : path.split(QLatin1Char('/'))) {
        cur = seg.isEmpty() ? nullptr : child_named(cur, seg);
        if (!cur)
            return nullptr;
    }
    return cur;
}

QObject* DataRouter::get_input_port(const QString& path) const { return lookup(mInputRoot, path); }

QObject* DataRouter::get_output_port(const QString& path) const { return lookup(mOutputRoot, path); }

QObject* DataRouter::make_path(QObject* root, const QStringList& segments) {
    QObject* cur = root;
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        QObject* next = child_named(cur, segments[i]);
        if (!next) {
            next = new QObject(cur);
            next->setObjectName(segments[i]);
        }
        cur = next;
    }
    return cur;
}

namespace {
// The segments a requested port path names once ":" became "_" and empty
// segments were dropped; empty when nothing is left.
QStringList port_segments(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char(':'), QLatin1Char('_'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}
} // namespace

InputPort* DataRouter::add_input_port(const QString& path, const QVariant& initial) {
    const QStringList segs = port_segments(path);
    const QString normalized = segs.join(QLatin1Char('/'));
    if (segs.isEmpty() || lookup(mInputRoot, normalized))
        return nullptr;
    QObject* parent = make_path(mInputRoot, segs);
    auto* port = new InputPort(segs.last());
    platform::add_to_group(port, INPUT_GROUP);
    port->put_data(initial);
    port->setParent(parent);
    emit input_port_added(port);
    run_creation_notices(PORT_TYPE_INPUT, normalized, port);
    return port;
}

OutputPort* DataRouter::add_output_port(const QString& path, const QVariant& initial) {
    const QStringList segs = port_segments(path);
    const QString normalized = segs.join(QLatin1Char('/'));
    if (segs.isEmpty() || lookup(mOutputRoot, normalized))
        return nullptr;
    QObject* parent = make_path(mOutputRoot, segs);
    auto* port = new OutputPort(segs.last());
    platform::add_to_group(port, OUTPUT_GROUP);
    port->put_data(initial);
    port->setParent(parent);
    emit output_port_added(port);
    run_creation_notices(PORT_TYPE_OUTPUT, normalized, port);
    return port;
}

void DataRouter::run_creation_notices(int kind, const QString& path, QObject* port) {
    auto& notices = mCreationNotices[kind];
    auto it = notices.find(path);
    if (it == notices.end())
        return;
    const QList<PortCreationCallback> callbacks = std::move(it.value());
    notices.erase(it);
    for (const auto& cb : callbacks)
        if (cb)
            cb(port);
}

void DataRouter::remove_port(QObject* port) {
    auto* in = qobject_cast<InputPort*>(port);
    auto* out = qobject_cast<OutputPort*>(port);
    if (!in && !out)
        return;
    QObject* root = in ? mInputRoot : mOutputRoot;
    // A port removed already (or of another router) is left alone.
    if (!holds(root, port) || port->property(REMOVED_MARK).toBool()) {
        qCDebug(lc_router) << "remove_port: not a live port of this router:" << port;
        return;
    }
    const QString path = in ? in->get_port_path() : out->get_port_path();

    // A removed port keeps no connections, so no value reaches it once it is gone.
    if (in) {
        const auto sources = in->mSources;
        for (OutputPort* src : sources) {
            src->remove_connection(in);
            emit connection_removed(src, in);
        }
    } else {
        const auto inputs = out->mConnections;
        for (InputPort* dst : inputs) {
            out->remove_connection(dst);
            emit connection_removed(out, dst);
        }
    }

    // Empty path objects and removed ports go; a live port above stays even when
    // it has nothing below it any more.
    port->setProperty(REMOVED_MARK, true);
    QObject* cur = port;
    while (cur && cur != root && cur->children().isEmpty() &&
           (is_path_object(cur) || cur->property(REMOVED_MARK).toBool())) {
        QObject* parent = cur->parent();
        platform::end(cur);
        cur = parent;
    }
    if (in)
        emit input_port_removed(path);
    else
        emit output_port_removed(path);
}

OutputPort* DataRouter::resolve_output(const QVariant& v) const {
    if (v.typeId() == QMetaType::QString)
        return qobject_cast<OutputPort*>(get_output_port(v.toString()));
    if (v.canConvert<QObject*>())
        return qobject_cast<OutputPort*>(v.value<QObject*>());
    return nullptr;
}

InputPort* DataRouter::resolve_input(const QVariant& v) const {
    if (v.typeId() == QMetaType::QString)
        return qobject_cast<InputPort*>(get_input_port(v.toString()));
    if (v.canConvert<QObject*>())
        return qobject_cast<InputPort*>(v.value<QObject*>());
    return nullptr;
}

bool DataRouter::add_connection(const QVariant& output, const QVariant& input) {
    return add_connection(resolve_output(output), resolve_input(input));
}

bool DataRouter::remove_connection(const QVariant& output, const QVariant& input) {
    return remove_connection(resolve_output(output), resolve_input(input));
}

bool DataRouter::add_connection(OutputPort* output, InputPort* input) {
    // Only ports in the trees: a removed port never gets values again.
    if (!output || !input || !holds(mOutputRoot, output) || !holds(mInputRoot, input) ||
        output->property(REMOVED_MARK).toBool() || input->property(REMOVED_MARK).toBool())
        return false;
    const bool ok = output->add_connection(input);
    if (ok)
        emit connection_added(output, input);
    return ok;
}

bool DataRouter::remove_connection(OutputPort* output, InputPort* input) {
    if (!output || !input)
        return false;
    const bool ok = output->remove_connection(input);
    if (ok)
        emit connection_removed(output, input);
    return ok;
}

bool DataRouter::has_connection(const QString& output_path, const QString& input_path) const {
    auto* out = qobject_cast<OutputPort*>(get_output_port(output_path));
    auto* in = qobject_cast<InputPort*>(get_input_port(input_path));
    if (!out || !in)
        return false;
    return std::find(out->mConnections.begin(), out->mConnections.end(), in) !=
           out->mConnections.end();
}

namespace {
template <class T> void collect(const QObject* node, QList<T*>& out) {
    for (QObject* c : node->children()) {
        if (auto* p = qobject_cast<T*>(c))
            out.append(p);
        collect(c, out);
    }
}
} // namespace

QVariantList DataRouter::get_connections() const {
    QVariantList out;
    for (OutputPort* o : get_output_ports()) {
        const QString op = o->get_port_path();
        for (InputPort* i : o->mConnections)
            out.append(QVariantMap{{QStringLiteral("output"), op},
                                   {QStringLiteral("input"), i->get_port_path()}});
    }
    return out;
}

QList<InputPort*> DataRouter::get_input_ports() const {
    QList<InputPort*> out;
    collect(mInputRoot, out);
    return out;
}

QList<OutputPort*> DataRouter::get_output_ports() const {
    QList<OutputPort*> out;
    collect(mOutputRoot, out);
    return out;
}

QString DataRouter::node_path(const QObject* root, const QObject* node) const {
    QStringList names;
    for (const QObject* cur = node; cur; cur = cur->parent()) {
        if (cur == root) {
            std::reverse(names.begin(), names.end());
            return names.join(QLatin1Char('/'));
        }
        names.append(cur->objectName());
    }
    return {};
}

QString DataRouter::input_node_to_port_path(const QObject* node) const {
    return node_path(mInputRoot, node);
}

QString DataRouter::output_node_to_port_path(const QObject* node) const {
    return node_path(mOutputRoot, node);
}

void DataRouter::request_port_creation_notice(int kind, const QString& path,
                                              PortCreationCallback callback) {
    if (kind != PORT_TYPE_INPUT && kind != PORT_TYPE_OUTPUT)
        return;
    // Keyed by the path as the port will have it: "a//b/" and "a/b" are one port.
    mCreationNotices[kind][port_segments(path).join(QLatin1Char('/'))].append(std::move(callback));
}

void DataRouter::set_node_icon(const QString& path, const QImage& image, int size) {
    mNodeIcons[path][size] = image;
}

QImage DataRouter::builtin_icon(const QString& key) const {
    auto it = mBuiltinIcons.constFind(key);
    if (it != mBuiltinIcons.constEnd())
        return *it;
    const QImage img =
        platform::load_icon(QStringLiteral("data_router/icons/") + key + QStringLiteral(".svg"), 32);
    mBuiltinIcons.insert(key, img);
    return img;
}

namespace {
// Built-in tables: object name → icon, parent's name → icon, data type → icon.
QString icon_for_name(const QString& name) {
    static const QHash<QString, QString> table = {
        {QStringLiteral("clipboard"), QStringLiteral("clipboard")},
        {QStringLiteral("mouse"), QStringLiteral("mouse")},
        {QStringLiteral("keyboard"), QStringLiteral("keyboard")},
        {QStringLiteral("pointer"), QStringLiteral("pointer")},
        {QStringLiteral("button"), QStringLiteral("button")},
        {QStringLiteral("buttons"), QStringLiteral("buttons")},
        {QStringLiteral("joystick"), QStringLiteral("joystick")},
        {QStringLiteral("joysticks"), QStringLiteral("joysticks")},
        {QStringLiteral("text"), QStringLiteral("type_text")},
        {QStringLiteral("pressed"), QStringLiteral("type_bool")},
    };
    return table.value(name);
}
QString icon_for_parent(const QString& name) {
    if (name == QLatin1String("buttons"))
        return QStringLiteral("button");
    if (name == QLatin1String("joysticks"))
        return QStringLiteral("joystick");
    return {};
}
QString icon_for_type(const QString& type) {
    if (type == QLatin1String("string"))
        return QStringLiteral("type_text");
    if (type == QLatin1String("bool"))
        return QStringLiteral("type_bool");
    return {};
}
} // namespace

QImage DataRouter::get_node_icon(const QObject* node, int size) const {
    if (!node)
        return {};
    const QString meta_key = QStringLiteral("icon") + QString::number(size);
    if (platform::has_meta(node, meta_key))
        return platform::get_meta(node, meta_key).value<QImage>();

    QString path;
    auto in_tree = [node](const QObject* root) {
        for (const QObject* cur = node->parent(); cur; cur = cur->parent())
            if (cur == root)
                return true;
        return false;
    };
    if (in_tree(mOutputRoot))
        path = output_node_to_port_path(node);
    else if (in_tree(mInputRoot))
        path = input_node_to_port_path(node);
    else
        return builtin_icon(QStringLiteral("node"));

    auto reg = mNodeIcons.constFind(path);
    if (reg != mNodeIcons.constEnd() && reg->contains(size))
        return reg->value(size);
    if (size != 32)
        return {};

    if (qobject_cast<const InputPort*>(node) || qobject_cast<const OutputPort*>(node)) {
        QString key = icon_for_type(platform::get_meta(node, QStringLiteral("data_type")).toString());
        if (key.isEmpty())
            key = icon_for_name(node->objectName());
        return builtin_icon(key.isEmpty() ? QStringLiteral("port") : key);
    }
    QString key = icon_for_name(node->objectName());
    if (key.isEmpty() && node->parent())
        key = icon_for_parent(node->parent()->objectName());
    return builtin_icon(key.isEmpty() ? QStringLiteral("node") : key);
}

} // namespace data_router
