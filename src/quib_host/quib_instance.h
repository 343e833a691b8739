#pragma once

#include "zolm_core.h"

#include <QJSValue>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace quib_host {

// What the host needs of an instanced quib. The application's quibs are
// QuibRuntime sandboxes (runtime_instance.cpp); tests give their own.
class QuibInstance {
  public:
    virtual ~QuibInstance() = default;
    // The root GUI; the host's quib canvas takes it over.
    virtual QWidget* root() const = 0;
    // Calls a script function with `self` as its this object.
    // Looks up object[name] and calls it with object as `this` (a getter is
    // script code as well); undefined when there is no such function.
    virtual QJSValue call_method(const QJSValue& object, const QString& name,
                                 const QJSValueList& args) = 0;
    virtual QJSValue call(const QJSValue& function, const QJSValue& self,
                          const QJSValueList& args) = 0;
    // A script value as text; for an object that runs its toString (script
    // code), so under the same watch as a call.
    virtual QString to_text(const QJSValue& value) = 0;
    // A C++ object, and a plain value (texts, lists, dictionaries), as script values.
    virtual QJSValue wrap(QObject* object) = 0;
    virtual QJSValue to_script(const QVariant& value) = 0;
    // Another form of the package (a path below its top), or null.
    virtual QWidget* instance_form(const QString& file, const QString& name) = 0;
    // The script's own answer to a back request; false without one.
    virtual bool go_back() = 0;
};

using QuibLog = std::function<void(LogLevel level, const QString& text)>;
// Makes the quib of an unpack directory with the host API object, or null with
// *error set ("Loading QUIB data failed", "Failed to instance QUIB").
using QuibInstancer = std::function<std::unique_ptr<QuibInstance>(
    const QString& dir, QObject* api, const QuibLog& log, QString* error)>;

// The instancer of this build: QuibRuntime::create, or one that always fails
// when the build has no runtime.
QuibInstancer runtime_instancer();

} // namespace quib_host
