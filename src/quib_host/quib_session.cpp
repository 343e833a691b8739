#include "quib_session.h"

#include "quib_host_api.h"
#include "quib_widget.h"

#include "platform/end.h"
#include "platform/engine.h"
#include "platform/func_ref.h"
#include "platform/node.h"
#include "rlib/rlib.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/input_dispatch.h"
#include "tuvi/lib/widget_contract.h"
#include "tuvi/task.h"
#include "tuvi/tuvi.h"

#include <QJSEngine>

namespace quib_host {

namespace {
const QString QUIB_HOST_API = QStringLiteral("quib_host_api");
const QString QUIB_ROOT_NODE = QStringLiteral("quib_root_node");
const QString OWN_PATH_NAME = QStringLiteral("quibhost");
const QString QUIB_CANVAS = QStringLiteral("quib_canvas");

// A child by name in the tree that crosses into a canvas's content widget.
QObject* logical_child(QObject* parent, const QString& name) {
    for (QObject* child : parent->children())
        if (child->objectName() == name)
            return child;
    if (auto* canvas = qobject_cast<tuvi::Canvas*>(parent))
        if (QWidget* content = canvas->content(); content && content->objectName() == name)
            return content;
    return nullptr;
}

QObject* logical_find(QObject* from, const QString& path) {
    QObject* cur = from;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        cur = logical_child(cur, part);
        if (!cur)
            return nullptr;
    }
    return cur;
}

bool in_tree(const QObject* object) {
    tuvi::Tuvi* c = tuvi::core();
    if (!object || !c)
        return false;
    const QObject* top = c;
    while (top->parent())
        top = top->parent();
    const QObject* cur = object;
    for (const QObject* up = tuvi::logical_parent(cur); up; up = tuvi::logical_parent(cur))
        cur = up;
    return cur == top;
}

// Frees a runtime at the end of the frame (at once without an engine): its
// removal may come from the quib's own script.
void free_at_end_of_frame(std::unique_ptr<QuibInstance> quib) {
    if (auto* engine = platform::Engine::instance())
        engine->defer([doomed = std::shared_ptr<QuibInstance>(std::move(quib))]() mutable {
            doomed.reset();
        });
}
} // namespace

QString level_name(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return QStringLiteral("debug");
    case LogLevel::Notice:
        return QStringLiteral("notice");
    case LogLevel::Error:
        break;
    }
    return QStringLiteral("error");
}

QuibSession::QuibSession(QObject* host, tuvi::Canvas* quib_canvas, QuibHostApi* api)
    : mHost(host), mQuibCanvas(quib_canvas), mApi(api), mInstancer(runtime_instancer()) {}

QuibSession::~QuibSession() {
    // The runtime goes before the canvas that holds its root GUI.
    mQuib.reset();
    remove_widget_factories();
}

// --- logging and variables ---

QVariant QuibSession::add_log_entry(QObject* source, const QString& level,
                                    const QVariant& content) {
    const bool known = level == u"debug" || level == u"notice" || level == u"error";
    if (!known || !in_tree(source))
        return {};
    QPointer<QuibSession> self(this);
    emit new_log_entry3(source, level, content);
    if (!self)
        return QString();
    tuvi::Tuvi* c = tuvi::core();
    if (level == u"debug")
        c->log_debug(source, content);
    else if (level == u"notice")
        c->log_notice(source, content);
    else
        c->log_error(source, content);
    return QString();
}

QVariant QuibSession::set_variable(const QString& name, const QVariant& value) {
    const QString text = value.toString();
    log_host(QStringLiteral("debug"),
             QStringLiteral("set_variable(): ") + name + QStringLiteral(" = ") + text);
    const QString key = name.toUpper();
    const auto it = mVariables.constFind(key);
    if (it != mVariables.constEnd() && *it == text)
        return {};
    const QString old = it != mVariables.constEnd() ? *it : QString();
    mVariables.insert(key, text);
    QPointer<QuibSession> self(this);
    emit var_changed1(key);
    if (self)
        emit var_changed2(key, text);
    if (self)
        emit var_changed3(key, text, old);
    return QString();
}

QString QuibSession::get_variable(const QString& name) const {
    return mVariables.value(name.toUpper());
}

QStringList QuibSession::get_variables() const {
    return mVariables.keys();
}

// --- the runtime ---

bool QuibSession::instance(const QString& dir, QString* error) {
    QPointer<QuibSession> self(this);
    const QuibLog log = [self](LogLevel level, const QString& text) {
        if (self)
            self->log_host(level_name(level), text);
    };
    std::unique_ptr<QuibInstance> quib = mInstancer ? mInstancer(dir, mApi, log, error) : nullptr;
    if (!self)
        return false;
    QWidget* root = quib ? quib->root() : nullptr;
    if (!root) {
        if (error->isEmpty())
            *error = QStringLiteral("Failed to instance QUIB");
        log_host(QStringLiteral("error"), *error);
        return false;
    }
    rlib::set_meta_recursive(root, QUIB_HOST_API, QVariant::fromValue<QObject*>(mApi));
    rlib::set_meta_recursive(root, QUIB_ROOT_NODE, QVariant::fromValue<QObject*>(root));
    const QRect g = root->geometry();
    mQuibCanvas->set_size(QSize(std::max(1, g.x() + g.width()), std::max(1, g.y() + g.height())));
    mQuib = std::move(quib);
    mQuibRoot = root;
    mQuibCanvas->set_content(root);
    return true;
}

void QuibSession::drop() {
    remove_widget_factories();
    mApi->clear_zolm_extensions();
    mQuibCanvas->set_content(nullptr);
    mQuibRoot = nullptr;
    if (mQuib)
        free_at_end_of_frame(std::move(mQuib));
}

bool QuibSession::go_back() {
    return mQuib && mQuib->go_back();
}

// --- widget factories ---

bool QuibSession::add_widget_factory(const QString& product_id, const QString& product_name,
                                     const QJSValue& object, const QString& method) {
    tuvi::Tuvi* c = tuvi::core();
    if (!c || platform::is_ended(mHost))
        return true;
    QPointer<QuibSession> self(this);
    const auto create = platform::FuncRef::make([self, object, method]() -> QObject* {
        return self ? self->make_widget(object, method) : nullptr;
    });
    const auto it = mWidgetFactoryTaskIds.constFind(product_id);
    if (it != mWidgetFactoryTaskIds.constEnd() && c->get_task(*it)) {
        c->change_task(*it, {{tuvi::factory_keys::PRODUCT_NAME, product_name},
                             {tuvi::factory_keys::CREATE_WIDGET_FUNC, create.to_variant()}});
        return true;
    }
    const int id = c->add_task({{tuvi::task_keys::TYPE, tuvi::factory_keys::WIDGET_FACTORY},
                                {tuvi::factory_keys::PRODUCT_NAME, product_name},
                                {tuvi::factory_keys::PRODUCT_ID, product_id},
                                {tuvi::factory_keys::CREATE_WIDGET_FUNC, create.to_variant()}});
    if (id >= 0)
        mWidgetFactoryTaskIds.insert(product_id, id);
    return true;
}

bool QuibSession::remove_widget_factory(const QString& product_id) {
    const auto it = mWidgetFactoryTaskIds.find(product_id);
    if (it == mWidgetFactoryTaskIds.end())
        return true;
    if (auto* c = tuvi::core())
        c->remove_task(*it);
    mWidgetFactoryTaskIds.erase(it);
    return true;
}

void QuibSession::remove_widget_factories() {
    for (const int id : std::as_const(mWidgetFactoryTaskIds))
        if (auto* c = tuvi::core())
            c->remove_task(id);
    mWidgetFactoryTaskIds.clear();
}

QObject* QuibSession::make_widget(const QJSValue& object, const QString& method) {
    if (!mQuib || platform::is_ended(mHost))
        return nullptr;
    const QJSValue result = mQuib->call_method(object, method, {});
    auto* content = qobject_cast<QWidget*>(result.toQObject());
    if (!content) {
        log_host(QStringLiteral("error"), QStringLiteral("create_widget(): ") + method +
                                              QStringLiteral("() gave no widget"));
        return nullptr;
    }
    // A widget already shown somewhere (the quib's own GUI, a panel) is not given away.
    // (A form the runtime holds for the quib is free to take.)
    if (content == mQuibRoot || (mQuibRoot && mQuibRoot->isAncestorOf(content)) ||
        tuvi::view_of(content)) {
        log_host(QStringLiteral("error"), QStringLiteral("create_widget(): ") + method +
                                              QStringLiteral("() gave a widget that is in use"));
        return nullptr;
    }
    QJSEngine::setObjectOwnership(content, QJSEngine::CppOwnership);
    auto* widget = new QuibWidget(content);
    rlib::set_meta_recursive(widget, QUIB_HOST_API, QVariant::fromValue<QObject*>(mApi));
    return widget;
}

// --- paths ---

QVariant QuibSession::get_path_from_node(QObject* object) const {
    if (object == mHost)
        return OWN_PATH_NAME;
    if (!in_tree(object))
        return {};
    QStringList names;
    const QObject* cur = object;
    while (cur && cur != mHost) {
        names.prepend(cur->objectName());
        cur = tuvi::logical_parent(cur);
    }
    if (!cur)
        return {};
    QString path = names.join(u'/');
    if (path.startsWith(QUIB_CANVAS + u'/'))
        path.remove(0, QUIB_CANVAS.size() + 1);
    return OWN_PATH_NAME + u'/' + path;
}

QObject* QuibSession::get_node_from_path(const QString& path) const {
    const QString own = platform::absolute_path(mHost);
    if (path == own)
        return mHost;
    if (path.startsWith(own + u'/'))
        return logical_find(mHost, path.mid(own.size() + 1));
    // The form get_path_from_node gives: the quib's objects from its root GUI down.
    if (path == OWN_PATH_NAME)
        return mHost;
    if (path.startsWith(OWN_PATH_NAME + u'/')) {
        const QString rest = path.mid(OWN_PATH_NAME.size() + 1);
        if (QObject* found = logical_find(mQuibCanvas, rest))
            return found;
        return logical_find(mHost, rest);
    }
    return nullptr;
}

} // namespace quib_host
