#include "quib_instance.h"
#include "quib_runtime.h"

#include <QJSEngine>
#include <QWidget>

namespace quib_host {

namespace {
// A QuibRuntime as the host uses it.
class RuntimeInstance : public QuibInstance {
  public:
    explicit RuntimeInstance(std::unique_ptr<QuibRuntime> runtime) : mRuntime(std::move(runtime)) {}
    QWidget* root() const override { return mRuntime->root(); }
    QJSValue call(const QJSValue& function, const QJSValue& self,
                  const QJSValueList& args) override {
        return mRuntime->call(function, self, args);
    }
    QJSValue call_method(const QJSValue& object, const QString& name,
                         const QJSValueList& args) override {
        return mRuntime->call_method(object, name, args);
    }
    QString to_text(const QJSValue& value) override { return mRuntime->to_text(value); }
    QJSValue wrap(QObject* object) override { return mRuntime->wrap(object); }
    QJSValue to_script(const QVariant& value) override {
        return mRuntime->engine()->toScriptValue(value);
    }
    QWidget* instance_form(const QString& file, const QString& name) override {
        return mRuntime->instance_form(file, name);
    }
    bool go_back() override { return mRuntime->go_back(); }

  private:
    std::unique_ptr<QuibRuntime> mRuntime;
};
} // namespace

QuibInstancer runtime_instancer() {
    return [](const QString& dir, QObject* api, const QuibLog& log,
              QString* error) -> std::unique_ptr<QuibInstance> {
        auto runtime = QuibRuntime::create(dir, api, log, error);
        if (!runtime)
            return nullptr;
        return std::make_unique<RuntimeInstance>(std::move(runtime));
    };
}

} // namespace quib_host
