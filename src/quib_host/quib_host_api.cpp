#include "quib_host_api.h"

#include "connection.h"
#include "quib_host_module.h"
#include "tuvi/lib/input_dispatch.h"
#include "tuvi/tuvi.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJSValueIterator>
#include <QRectF>

namespace quib_host {

namespace {
// A value from the script engine as a plain value: script objects and arrays
// may arrive wrapped as QJSValue.
QVariant plain(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        return v.value<QJSValue>().toVariant();
    return v;
}

QByteArray bytes_of(const QVariant& value) {
    const QVariant v = plain(value);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

std::optional<QRectF> rect_of(const QVariant& value) {
    const QVariant v = plain(value);
    if (v.typeId() == QMetaType::QRectF || v.typeId() == QMetaType::QRect)
        return v.toRectF();
    if (v.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = v.toMap();
        return QRectF(m.value(QStringLiteral("x")).toDouble(),
                      m.value(QStringLiteral("y")).toDouble(),
                      m.value(QStringLiteral("width")).toDouble(),
                      m.value(QStringLiteral("height")).toDouble());
    }
    const QVariantList l = v.toList();
    if (l.size() == 4)
        return QRectF(l[0].toDouble(), l[1].toDouble(), l[2].toDouble(), l[3].toDouble());
    return std::nullopt;
}
} // namespace

QuibHostApi::QuibHostApi(QuibHostModule* host) : QObject(host), mHost(host) {
    setObjectName(QStringLiteral("quib_host_api"));
    if (!host)
        return;
    connect(host, &QuibHostModule::quib_displayed, this, &QuibHostApi::quib_displayed);
    connect(host, &QuibHostModule::quib_concealed, this, &QuibHostApi::quib_concealed);
    connect(host, &QuibHostModule::new_log_entry3, this, &QuibHostApi::new_log_entry3);
    connect(host, &QuibHostModule::var_changed1, this, &QuibHostApi::var_changed1);
    connect(host, &QuibHostModule::var_changed2, this, &QuibHostApi::var_changed2);
    connect(host, &QuibHostModule::var_changed3, this, &QuibHostApi::var_changed3);
}

QVariant QuibHostApi::load_quib(const QVariant& bytes) {
    if (!mHost)
        return {};
    const QString error = mHost->load_quib(bytes_of(bytes));
    return error.isEmpty() ? QVariant() : QVariant(error);
}

namespace {
// The host operations `call` reaches by name. No host operation takes more
// than three arguments; the others are accepted and unused.
struct CallArgs {
    const QVariant& a0;
    const QVariant& a1;
    const QVariant& a2;
};
using Operation = QVariant (*)(QuibHostApi& api, QuibHostModule& host, const CallArgs& args);

const QHash<QString, Operation>& operations() {
    static const QHash<QString, Operation> table{
        {QStringLiteral("load_quib"),
         [](QuibHostApi& api, QuibHostModule&, const CallArgs& a) { return api.load_quib(a.a0); }},
        {QStringLiteral("add_log_entry"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs& a) {
             return h.add_log_entry(a.a0.value<QObject*>(), a.a1.toString(), plain(a.a2));
         }},
        {QStringLiteral("set_variable"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs& a) {
             return h.set_variable(a.a0.toString(), plain(a.a1));
         }},
        {QStringLiteral("get_variable"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs& a) {
             return QVariant(h.get_variable(a.a0.toString()));
         }},
        {QStringLiteral("get_variables"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs&) {
             return QVariant(h.get_variables());
         }},
        {QStringLiteral("send"),
         [](QuibHostApi& api, QuibHostModule&, const CallArgs& a) {
             return QVariant(api.send(a.a0, a.a1.toString(), a.a2.value<QObject*>()));
         }},
        {QStringLiteral("show_region"),
         [](QuibHostApi& api, QuibHostModule&, const CallArgs& a) {
             return QVariant(api.show_region(a.a0, a.a1.toBool()));
         }},
        {QStringLiteral("set_icon"),
         [](QuibHostApi& api, QuibHostModule&, const CallArgs& a) {
             return QVariant(api.set_icon(a.a0));
         }},
        {QStringLiteral("remove_widget_factory"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs& a) {
             return QVariant(h.remove_widget_factory(a.a0.toString()));
         }},
        {QStringLiteral("parse_cmdline"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs& a) {
             const auto parsed = h.parse_cmdline(a.a0.toString());
             return parsed ? QVariant(parsed->to_variant()) : QVariant();
         }},
        {QStringLiteral("get_path_from_node"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs& a) {
             return h.get_path_from_node(a.a0.value<QObject*>());
         }},
        {QStringLiteral("get_node_from_path"),
         [](QuibHostApi& api, QuibHostModule&, const CallArgs& a) {
             return QVariant::fromValue(api.get_node_from_path(a.a0.toString()));
         }},
        {QStringLiteral("get_tmp_dir"), [](QuibHostApi&, QuibHostModule& h,
                                           const CallArgs&) { return QVariant(h.get_tmp_dir()); }},
        {QStringLiteral("get_connections"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs&) {
             QVariantList out;
             for (QObject* c : h.get_connections())
                 out << QVariant::fromValue(c);
             return QVariant(out);
         }},
        {QStringLiteral("update_quib_download_progress"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs& a) {
             h.update_quib_download_progress(a.a0.toDouble());
             return QVariant();
         }},
        {QStringLiteral("go_back"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs&) { return QVariant(h.go_back()); }},
        {QStringLiteral("kill"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs&) {
             h.kill();
             return QVariant();
         }},
        {QStringLiteral("exit"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs&) {
             h.kill();
             return QVariant();
         }},
        {QStringLiteral("remove_quib"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs& a) {
             return QVariant(h.remove_quib(a.a0.toString()));
         }},
        {QStringLiteral("connect_to_interface"),
         [](QuibHostApi&, QuibHostModule& h, const CallArgs& a) {
             // A quib may move to another access point of the device's networks only.
             const QString refused = h.quib_interface_problem(a.a0.toString());
             if (!refused.isEmpty())
                 return QVariant(refused);
             h.connect_to_interface(a.a0.toString(), a.a1.toInt());
             return QVariant();
         }},
    };
    return table;
}
} // namespace

QVariant QuibHostApi::call(const QString& operation, const QVariant& a0, const QVariant& a1,
                           const QVariant& a2, const QVariant&, const QVariant&, const QVariant&,
                           const QVariant&, const QVariant&, const QVariant&, const QVariant&) {
    if (!mHost)
        return {};
    const Operation op = operations().value(operation);
    if (!op)
        return QStringLiteral("unknown operation: ") + operation;
    return op(*this, *mHost, CallArgs{a0, a1, a2});
}

void QuibHostApi::enable_canvas_input(QObject* object) {
    if (auto* c = tuvi::core())
        c->enable_canvas_input(object);
}

void QuibHostApi::disable_canvas_input(QObject* object) {
    if (auto* c = tuvi::core())
        c->disable_canvas_input(object);
}

QObject* QuibHostApi::get_node_from_path(const QString& path) {
    if (!mHost)
        return nullptr;
    // The script gets the quib's own objects only: the host's objects have
    // operations (deleteLater) that a quib must not reach.
    QObject* found = mHost->get_node_from_path(path);
    QWidget* root = mHost->quib_root();
    for (QObject* o = found; o && root; o = tuvi::logical_parent(o))
        if (o == root)
            return found;
    return nullptr;
}

QVariant QuibHostApi::get_path_from_node(QObject* object) {
    return mHost ? mHost->get_path_from_node(object) : QVariant();
}

QString QuibHostApi::get_var(const QString& name) {
    return mHost ? mHost->get_variable(name) : QString();
}

QStringList QuibHostApi::get_var_list() {
    return mHost ? mHost->get_variables() : QStringList();
}

QVariant QuibHostApi::log_debug(QObject* source, const QVariant& content) {
    return mHost ? mHost->add_log_entry(source, QStringLiteral("debug"), plain(content))
                 : QVariant();
}

QVariant QuibHostApi::log_notice(QObject* source, const QVariant& content) {
    return mHost ? mHost->add_log_entry(source, QStringLiteral("notice"), plain(content))
                 : QVariant();
}

QVariant QuibHostApi::log_error(QObject* source, const QVariant& content) {
    return mHost ? mHost->add_log_entry(source, QStringLiteral("error"), plain(content))
                 : QVariant();
}

QString QuibHostApi::send(const QVariant& bytes, const QString& address, QObject* sender) {
    return mHost ? mHost->send(bytes_of(bytes), address, sender) : QString();
}

QString QuibHostApi::set_icon(const QVariant& image) {
    if (!mHost)
        return {};
    const QVariant v = plain(image);
    if (v.typeId() == QMetaType::QImage)
        return mHost->set_icon(v.value<QImage>());
    // A file of the package: resolved, and only inside the unpack directory.
    const QString root = QFileInfo(mHost->unpack_dir()).canonicalFilePath();
    const QString file = QFileInfo(mHost->unpack_dir() + u'/' + v.toString()).canonicalFilePath();
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + u'/'))
        return QStringLiteral("set_icon(): no such image: ") + v.toString();
    const QImage loaded(file);
    if (loaded.isNull())
        return QStringLiteral("set_icon(): no such image: ") + v.toString();
    return mHost->set_icon(loaded);
}

QVariant QuibHostApi::set_var(const QString& name, const QVariant& value) {
    return mHost ? mHost->set_variable(name, plain(value)) : QVariant();
}

QString QuibHostApi::show_region(const QVariant& rectangle, bool fullscreen) {
    if (!mHost)
        return {};
    const auto rect = rect_of(rectangle);
    if (!rect)
        return QStringLiteral("show_region(): invalid rectangle");
    return mHost->show_region(*rect, fullscreen);
}

void QuibHostApi::update_quib_download_progress(double fraction) {
    if (mHost)
        mHost->update_quib_download_progress(fraction);
}

bool QuibHostApi::add_widget_factory(const QString& product_id, const QString& product_name,
                                     const QJSValue& object, const QString& method) {
    return mHost && mHost->add_widget_factory(product_id, product_name, object, method);
}

bool QuibHostApi::remove_widget_factory(const QString& product_id) {
    return !mHost || mHost->remove_widget_factory(product_id);
}

QString QuibHostApi::add_zolm_extension(const QString& command, const QJSValue& object,
                                        const QString& method) {
    if (mZolmExtensions.contains(command))
        return QStringLiteral("ZOLM extension ") + command + QStringLiteral(" already exists");
    mZolmExtensions.insert(command, FunctionRef{object, method});
    mExtensionOrder.append(command);
    return {};
}

bool QuibHostApi::has_zolm_extension(const QString& command) const {
    return mZolmExtensions.contains(command);
}

QString QuibHostApi::remove_zolm_extension(const QString& command) {
    if (!mZolmExtensions.remove(command))
        return QStringLiteral("ZOLM extension ") + command + QStringLiteral(" does not exist");
    mExtensionOrder.removeOne(command);
    return {};
}

QString QuibHostApi::call_zolm_extension(const QString& command, const QVariant& cmdline,
                                         QObject* source) {
    const auto it = mZolmExtensions.constFind(command);
    if (it == mZolmExtensions.constEnd())
        return QStringLiteral("ZOLM extension ") + command + QStringLiteral(" does not exist");
    QuibInstance* quib = mHost ? mHost->quib() : nullptr;
    if (!quib)
        return QStringLiteral("ZOLM extension ") + command + QStringLiteral(" does not exist");
    // A copy: the extension may remove itself while it runs.
    const FunctionRef ref = *it;
    const QJSValue result =
        quib->call_method(ref.object, ref.method, {quib->to_script(cmdline), quib->wrap(source)});
    if (result.isUndefined() || result.isNull())
        return {};
    return quib->to_text(result);
}

QStringList QuibHostApi::get_zolm_extensions() const {
    return mExtensionOrder;
}

QObject* QuibHostApi::add_quib(const QString& file, const QString& name) {
    QuibInstance* quib = mHost ? mHost->quib() : nullptr;
    return quib ? quib->instance_form(file, name) : nullptr;
}

QObject* QuibHostApi::get_module(const QString&) {
    return nullptr;
}

} // namespace quib_host
