#pragma once

#include "zolm_core.h"

#include <QJSValue>
#include <QObject>
#include <QString>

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
// 1 s without returning to the event loop; "script interrupted" is logged with
// the file and line and the quib stays loaded but inert.
class QuibRuntime : public QObject {
    Q_OBJECT
  public:
    using Log = std::function<void(LogLevel level, const QString& text)>;

    // Loads dir + "/quib.ui" (allowlisted classes only, no plugins) and evaluates
    // dir + "/quib.js" when it exists. On failure returns null and sets *error to
    // "Loading QUIB data failed" or "Failed to instance QUIB"; details (the refused
    // class, the script error with file and line) go to `log`.
    static std::unique_ptr<QuibRuntime> create(const QString& dir, QObject* api, Log log,
                                               QString* error);
    ~QuibRuntime() override;

    // The root GUI. The runtime owns it until the caller reparents it; the
    // caller's parent then owns it and the runtime keeps a guarded pointer.
    QWidget* root() const;

    // Calls a script function (a factory, an extension, a signal relay) under the
    // watchdog. Exceptions are logged and give an undefined value; once inert,
    // nothing runs.
    QJSValue call(const QJSValue& function, const QJSValue& self, const QJSValueList& args);

    // Instances another form of the package (a path relative to the package
    // top) under the same allowlist, its named widgets wrapped for the script.
    // Null (and the reason logged) on failure.
    QWidget* instance_form(const QString& file, const QString& name);

    // The script's go_back(), when it has one; false otherwise or when inert.
    bool go_back();
    bool inert() const;

    // Wraps a C++ object for the script (the API object, a widget).
    QJSValue wrap(QObject* object);
    QJSEngine* engine() const;

  signals:
    // After "script interrupted" was logged; the runtime is inert from then on.
    void interrupted();

  private:
    struct Impl;
    explicit QuibRuntime(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace quib_host
