#pragma once

#include "zolm_core.h"

#include <QJSValue>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QJSEngine;
class QWidget;

namespace quib_host {

// One instanced quib: the root GUI of its form "quib.ui" and the behaviour of its
// script "quib.js", run in a sandbox that reaches nothing but the host API object
// and the form's named widgets.
//
// Script globals: `quib_host_api` (the API object), every widget of a form that has
// an object name under that name, and `quib_root` (the root widget). A global
// function `go_back()` in the script answers the task's back operation.
//
// A watchdog on a second thread interrupts a script that runs for longer than
// 1 s without returning to the event loop, or that grows the process by more
// than a memory bound; "script interrupted at FILE:LINE" is logged (for a
// signal handler, the line that connected it) and the quib stays loaded but
// inert: no script code runs any more.
class QuibRuntime : public QObject {
    Q_OBJECT
  public:
    using Log = std::function<void(LogLevel level, const QString& text)>;

    struct Limits {
        // A script call running longer than this is interrupted.
        std::chrono::milliseconds time{std::chrono::seconds(1)};
        // ... and so is one during which the process grows by more than this.
        int64_t memory = int64_t(256) << 20;
        // Largest buffer or typed array, and string, made in one native step.
        int64_t buffer_bytes = int64_t(64) << 20;
        int64_t string_chars = int64_t(16) << 20;
    };

    // Loads dir + "/quib.ui" (allowlisted classes only, no plugins) and evaluates
    // dir + "/quib.js" when it exists. On failure returns null and sets *error to
    // "Loading QUIB data failed" or "Failed to instance QUIB"; details (the refused
    // class, the script error with file and line) go to `log`.
    static std::unique_ptr<QuibRuntime> create(const QString& dir, QObject* api, Log log,
                                               QString* error);
    static std::unique_ptr<QuibRuntime> create(const QString& dir, QObject* api, Log log,
                                               QString* error, const Limits& limits);
    ~QuibRuntime() override;

    // The root GUI. The runtime owns it until the caller reparents it; the
    // caller's parent then owns it and the runtime keeps a guarded pointer.
    QWidget* root() const;

    // Calls a script function (a factory, an extension, a signal relay) under the
    // watchdog. Exceptions are logged and give an undefined value; once inert,
    // nothing runs.
    QJSValue call(const QJSValue& function, const QJSValue& self, const QJSValueList& args);
    // The same; `where` ("file:line") names the call in the interruption message.
    QJSValue call(const QJSValue& function, const QJSValue& self, const QJSValueList& args,
                  const QString& where);
    // Looks up object[name] and calls it with object as `this`, both under the
    // watchdog (a script getter is script code too).
    QJSValue call_method(const QJSValue& object, const QString& name,
                         const QJSValueList& args = {});

    // value as text, converted under the watchdog: an object's toString or
    // valueOf is script code. "" when interrupted or inert.
    QString to_text(const QJSValue& value);

    // Host signals that call back into script, nested deeper than this, are
    // not delivered (logged once per outermost call).
    static constexpr int MAX_REENTRY = 32;

    // Instances another form of the package (a path relative to the package
    // top, inside it) under the same allowlist, with `name` as the object name
    // of its root. Null (and the reason logged) on failure. The form has no
    // parent and is kept off the screen until a caller gives it one; one never
    // taken goes with the runtime. For the script, the wrapper of the form's
    // root (wrap()) carries the form's named widgets as properties.
    QWidget* instance_form(const QString& file, const QString& name);

    // The script's go_back(), when it has one; false otherwise or when inert.
    bool go_back();
    bool inert() const;

    // Wraps a C++ object for the script (the API object, a widget); C++ keeps
    // owning it. One wrapper per object.
    QJSValue wrap(QObject* object);
    QJSEngine* engine() const;

  signals:
    // After "script interrupted" was logged; the runtime is inert from then on.
    void interrupted();

  private:
    struct Impl;
    explicit QuibRuntime(std::unique_ptr<Impl> impl);
    QWidget* load_form(const QString& file, bool* malformed);
    void expose_globals(QWidget* form);
    void decorate(QWidget* form);
    QJSValue guarded(const QString& where, const std::function<QJSValue()>& body);
    void interrupt(bool memory);
    QString error_location(const QJSValue& error) const;
    std::unique_ptr<Impl> d;
};

} // namespace quib_host
