#include "quib_runtime.h"

#include "form_check.h"
#include "resource_policy.h"
#include "sandbox_prelude.h"
#include "sandbox_ui_loader.h"
#include "script_watchdog.h"

#include "platform/end.h"

#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJSEngine>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

namespace quib_host {

namespace {

const QString FORM_FILE = QStringLiteral("quib.ui");
const QString SCRIPT_FILE = QStringLiteral("quib.js");
const QString LOAD_FAILED = QStringLiteral("Loading QUIB data failed");
const QString INSTANCE_FAILED = QStringLiteral("Failed to instance QUIB");
// Forms and scripts are small; a package holds at most 64 MiB anyway.
constexpr qint64 MAX_SOURCE_BYTES = qint64(16) << 20;

bool is_identifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}

// Keeps a form that has no parent off the screen: a script may call show()
// on it before a host takes it. Inside a parent it shows as any widget.
class OffScreenWhileLoose : public QObject {
  public:
    using QObject::QObject;
    void watch(QWidget* form) {
        form->setAttribute(Qt::WA_DontShowOnScreen, true);
        form->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ParentChange) {
            auto* form = static_cast<QWidget*>(watched);
            form->setAttribute(Qt::WA_DontShowOnScreen, form->parentWidget() == nullptr);
        }
        return false;
    }
};

// The script's way back into the runtime for signal handlers (sandbox_prelude).
class ScriptRelay : public QObject {
    Q_OBJECT
  public:
    explicit ScriptRelay(QuibRuntime* runtime) : mRuntime(runtime) {}
    Q_INVOKABLE QJSValue relay(const QJSValue& function, const QJSValue& self,
                               const QJSValue& arguments, const QString& where) {
        QJSValueList args;
        const int n = qBound(0, arguments.property(QStringLiteral("length")).toInt(), 64);
        for (int i = 0; i < n; ++i)
            args << arguments.property(quint32(i));
        return mRuntime->call(function, self, args, where);
    }

  private:
    QuibRuntime* mRuntime;
};

} // namespace

struct QuibRuntime::Impl {
    ~Impl() {
        watchdog.reset();
        kept.clear();
        engine.reset();
        relay.reset();
        holder.reset(); // the forms nobody took
        for (const QPointer<QWidget>& form : std::as_const(loose))
            if (form && !form->parent())
                delete form.data();
        off_screen.reset();
        help_guard.reset();
        policy.reset();
    }

    QString dir; // canonical, no trailing "/"
    QPointer<QObject> api;
    Log log;
    Limits limits;
    std::unique_ptr<ResourcePolicy> policy;
    std::unique_ptr<SandboxHelpGuard> help_guard;
    std::unique_ptr<QWidget> holder;
    // Second forms, handed out without a parent; those never taken go with the runtime.
    QList<QPointer<QWidget>> loose;
    std::unique_ptr<OffScreenWhileLoose> off_screen = std::make_unique<OffScreenWhileLoose>();
    std::unique_ptr<QJSEngine> engine;
    std::unique_ptr<ScriptWatchdog> watchdog;
    std::unique_ptr<ScriptRelay> relay;
    QPointer<QWidget> root;
    // Wrappers of form roots that carry the forms' named widgets.
    QList<QJSValue> kept;
    // The object names each form's XML gives its widgets (keys only compared).
    QHash<const QObject*, QStringList> widget_names;
    struct Source {
        QString file;
        QString text;
    };
    QList<Source> sources;
    // Where the outermost running call came from, and the innermost call that
    // came back interrupted: where the runaway code was entered.
    QString entry_where;
    QString interrupted_where;
    bool inert = false;
    bool reentry_logged = false;
};

QuibRuntime::QuibRuntime(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

QuibRuntime::~QuibRuntime() = default;

std::unique_ptr<QuibRuntime> QuibRuntime::create(const QString& dir, QObject* api, Log log,
                                                 QString* error) {
    return create(dir, api, std::move(log), error, Limits());
}

std::unique_ptr<QuibRuntime> QuibRuntime::create(const QString& dir, QObject* api, Log log,
                                                 QString* error, const Limits& limits) {
    auto impl = std::make_unique<Impl>();
    impl->dir = QFileInfo(dir).canonicalFilePath();
    impl->api = api;
    impl->log = log ? std::move(log) : Log([](LogLevel, const QString&) {});
    impl->limits = limits;
    impl->policy = std::make_unique<ResourcePolicy>(
        impl->dir, [log = impl->log](const QString& text) { log(LogLevel::Error, text); });
    impl->help_guard = std::make_unique<SandboxHelpGuard>(impl->policy.get());
    impl->holder = std::make_unique<QWidget>();
    impl->holder->setObjectName(QStringLiteral("quib_runtime_holder"));
    std::unique_ptr<QuibRuntime> runtime(new QuibRuntime(std::move(impl)));
    Impl& d = *runtime->d;
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return std::unique_ptr<QuibRuntime>();
    };
    if (d.dir.isEmpty() || !QFileInfo(d.dir).isDir()) {
        d.log(LogLevel::Error, QStringLiteral("QUIB directory not found: ") + dir);
        return fail(LOAD_FAILED);
    }
    bool malformed = false;
    d.root = runtime->load_form(FORM_FILE, &malformed);
    if (!d.root)
        return fail(malformed ? LOAD_FAILED : INSTANCE_FAILED);

    d.engine = std::make_unique<QJSEngine>();
    d.engine->setObjectName(QStringLiteral("quib_script_engine"));
    d.watchdog = std::make_unique<ScriptWatchdog>(d.engine.get(), limits.time, limits.memory);
    d.relay = std::make_unique<ScriptRelay>(runtime.get());
    QJSValue global = d.engine->globalObject();
    const QJSValue prelude =
        d.engine->evaluate(sandbox_prelude(), QStringLiteral("sandbox_prelude.js"));
    const QJSValue installed =
        prelude.call({global, runtime->wrap(d.relay.get()), double(limits.buffer_bytes),
                      double(limits.string_chars)});
    if (prelude.isError() || installed.isError()) {
        d.log(LogLevel::Error, QStringLiteral("script sandbox failed: ") +
                                   (prelude.isError() ? prelude : installed).toString());
        return fail(INSTANCE_FAILED);
    }
    if (api)
        global.setProperty(QStringLiteral("quib_host_api"), runtime->wrap(api));
    global.setProperty(QStringLiteral("quib_root"), runtime->wrap(d.root));
    runtime->expose_globals(d.root);

    const QString script_path = d.dir + QLatin1Char('/') + SCRIPT_FILE;
    if (QFileInfo::exists(script_path)) {
        QFile file(script_path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_SOURCE_BYTES) {
            d.log(LogLevel::Error, SCRIPT_FILE + QStringLiteral(": cannot be read"));
            return fail(LOAD_FAILED);
        }
        const QString text = QString::fromUtf8(file.readAll());
        d.sources << Impl::Source{SCRIPT_FILE, text};
        runtime->guarded(SCRIPT_FILE + QStringLiteral(" (top level)"),
                         [&] { return d.engine->evaluate(text, SCRIPT_FILE); });
    }
    return runtime;
}

QWidget* QuibRuntime::load_form(const QString& file, bool* malformed) {
    if (malformed)
        *malformed = false;
    const QString path = d->dir + QLatin1Char('/') + file;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > MAX_SOURCE_BYTES) {
        d->log(LogLevel::Error, file + QStringLiteral(": cannot be read"));
        if (malformed)
            *malformed = true;
        return nullptr;
    }
    QByteArray xml = f.readAll();
    const FormCheck check = check_form(xml, d->dir);
    if (!check.ok) {
        d->log(LogLevel::Error, file + QStringLiteral(": ") + check.reason);
        if (malformed)
            *malformed = check.malformed;
        return nullptr;
    }
    SandboxUiLoader loader(d->policy.get());
    loader.setWorkingDirectory(QDir(d->dir));
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    QWidget* form = loader.load(&buffer, d->holder.get());
    if (!loader.refused().isEmpty()) {
        platform::end(form);
        d->log(LogLevel::Error, file + QStringLiteral(": class ") + loader.refused().first() +
                                    QStringLiteral(" is not allowed"));
        return nullptr;
    }
    if (!form) {
        d->log(LogLevel::Error, file + QStringLiteral(": ") + loader.errorString());
        return nullptr;
    }
    d->help_guard->watch(form);
    d->widget_names.insert(form, check.widget_names);
    return form;
}

void QuibRuntime::expose_globals(QWidget* form) {
    QJSValue global = d->engine->globalObject();
    const QStringList names = d->widget_names.value(form);
    for (const QString& name : names) {
        QWidget* widget = form->objectName() == name ? form : form->findChild<QWidget*>(name);
        if (!widget)
            continue;
        if (!is_identifier(name) || global.hasProperty(name)) {
            d->log(LogLevel::Debug, QStringLiteral("widget ") + name +
                                        QStringLiteral(" is not a script global: the name is "
                                                       "taken or not an identifier"));
            continue;
        }
        global.setProperty(name, wrap(widget));
    }
    decorate(form);
}

void QuibRuntime::decorate(QWidget* form) {
    QJSValue wrapper = wrap(form);
    const QStringList names = d->widget_names.value(form);
    for (const QString& name : names) {
        if (name == form->objectName() || !is_identifier(name) || wrapper.hasProperty(name))
            continue;
        if (QWidget* widget = form->findChild<QWidget*>(name))
            wrapper.setProperty(name, wrap(widget));
    }
    // Wrappers of forms that are gone carry nothing any more.
    d->kept.removeIf([](const QJSValue& kept) { return kept.toQObject() == nullptr; });
    d->kept << wrapper;
}

QWidget* QuibRuntime::root() const {
    return d->root;
}

QJSValue QuibRuntime::guarded(const QString& where, const std::function<QJSValue()>& body) {
    if (d->inert || !d->engine)
        return QJSValue();
    const bool outer = d->watchdog->depth() == 0;
    if (outer) {
        d->entry_where = where;
        d->reentry_logged = false;
    } else if (d->watchdog->depth() >= MAX_REENTRY) {
        if (!d->reentry_logged)
            d->log(LogLevel::Error,
                   QStringLiteral("script re-entered more than %1 calls deep: ").arg(MAX_REENTRY) +
                       (where.isEmpty() ? QStringLiteral("a call") : where) +
                       QStringLiteral(" was not made"));
        d->reentry_logged = true;
        return QJSValue();
    }
    d->watchdog->enter();
    const QJSValue result = body();
    const ScriptWatchdog::Reason reason = d->watchdog->leave();
    if (reason != ScriptWatchdog::Reason::None) {
        interrupt(reason == ScriptWatchdog::Reason::Memory);
        return QJSValue();
    }
    if (d->engine->isInterrupted() && d->interrupted_where.isEmpty())
        d->interrupted_where = where;
    if (result.isError()) {
        // An interrupted inner call unwinds with an error of its own: the outer
        // call reports the interruption once.
        if (!d->engine->isInterrupted())
            d->log(LogLevel::Error, QStringLiteral("script error at ") + error_location(result) +
                                        QStringLiteral(": ") + result.toString());
        return QJSValue();
    }
    return result;
}

QJSValue QuibRuntime::call(const QJSValue& function, const QJSValue& self,
                           const QJSValueList& args) {
    return call(function, self, args, QString());
}

QJSValue QuibRuntime::call(const QJSValue& function, const QJSValue& self, const QJSValueList& args,
                           const QString& where) {
    if (!function.isCallable())
        return QJSValue();
    QJSValue f = function;
    return guarded(where,
                   [&] { return self.isObject() ? f.callWithInstance(self, args) : f.call(args); });
}

QJSValue QuibRuntime::call_method(const QJSValue& object, const QString& name,
                                  const QJSValueList& args) {
    return guarded(name + QStringLiteral("(), called by the host"), [&] {
        QJSValue f = object.property(name);
        if (!f.isCallable())
            return QJSValue();
        return f.callWithInstance(object, args);
    });
}

QString QuibRuntime::to_text(const QJSValue& value) {
    if (!value.isObject())
        return value.toString();
    QString text;
    guarded(QStringLiteral("a result the host converts to text"), [&] {
        text = value.toString();
        return QJSValue();
    });
    return d->inert ? QString() : text;
}

QWidget* QuibRuntime::instance_form(const QString& file, const QString& name) {
    if (d->inert || !d->engine)
        return nullptr;
    const QString clean = QDir::cleanPath(file);
    const QString absolute = QDir(d->dir).absoluteFilePath(clean);
    const QString resolved = QFileInfo(absolute).canonicalFilePath();
    if (file.isEmpty() || QDir::isAbsolutePath(file) || file.contains(QLatin1Char('\\')) ||
        clean.startsWith(QLatin1String("..")) || !clean.endsWith(QLatin1String(".ui")) ||
        !resolved.startsWith(d->dir + QLatin1Char('/'))) {
        d->log(LogLevel::Error,
               QStringLiteral("instance_form(): not a form of the package: ") + file);
        return nullptr;
    }
    QWidget* form = load_form(resolved.mid(d->dir.size() + 1), nullptr);
    if (!form)
        return nullptr;
    form->setObjectName(name);
    form->setParent(nullptr);
    d->off_screen->watch(form);
    d->loose.removeIf([](const QPointer<QWidget>& f) { return f.isNull(); });
    d->loose << form;
    decorate(form);
    return form;
}

bool QuibRuntime::go_back() {
    bool handled = false;
    guarded(QString(), [&] {
        QJSValue f = d->engine->globalObject().property(QStringLiteral("go_back"));
        if (!f.isCallable())
            return QJSValue();
        const QJSValue r = f.call();
        handled = !r.isError() && r.toBool();
        return r;
    });
    return handled && !d->inert;
}

bool QuibRuntime::inert() const {
    return d->inert;
}

QJSValue QuibRuntime::wrap(QObject* object) {
    if (!object || !d->engine)
        return QJSValue(QJSValue::NullValue);
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return d->engine->newQObject(object);
}

QJSEngine* QuibRuntime::engine() const {
    return d->engine.get();
}

void QuibRuntime::interrupt(bool memory) {
    d->inert = true;
    QString where = d->interrupted_where.isEmpty() ? d->entry_where : d->interrupted_where;
    if (where.isEmpty())
        where = QStringLiteral("a function the host called");
    const QString why =
        memory
            ? QStringLiteral("it grew the process by more than %1 MiB").arg(d->limits.memory >> 20)
            : QStringLiteral("it ran for more than %1 ms").arg(d->limits.time.count());
    d->log(LogLevel::Error,
           QStringLiteral("script interrupted at ") + where + QStringLiteral(": ") + why);
    emit interrupted();
}

QString QuibRuntime::error_location(const QJSValue& error) const {
    QString file = error.property(QStringLiteral("fileName")).toString();
    while (file.startsWith(QLatin1String("file:")))
        file = file.mid(5);
    while (file.startsWith(QLatin1String("//")))
        file = file.mid(1);
    if (file.startsWith(d->dir + QLatin1Char('/')))
        file = file.mid(d->dir.size() + 1);
    if (file.isEmpty() || file == QLatin1String("undefined"))
        file = SCRIPT_FILE;
    const QJSValue line = error.property(QStringLiteral("lineNumber"));
    return file + QLatin1Char(':') +
           (line.isNumber() ? QString::number(line.toInt()) : QStringLiteral("?"));
}

} // namespace quib_host

#include "quib_runtime.moc"
