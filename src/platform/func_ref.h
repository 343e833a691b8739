#pragma once

#include <QMetaType>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

namespace platform {

// A function reference passed around as a value (task "ops", "open_func",
// "create_widget_func"). Copies share one identity, so two references compare
// equal exactly when they come from the same FuncRef.
class FuncRef {
public:
    using Fn = std::function<QVariant(const QVariantList&)>;

    FuncRef() = default;
    explicit FuncRef(Fn fn) : mFn(std::make_shared<Fn>(std::move(fn))) {}

    // Wraps callables of other shapes: no arguments, one argument, void results.
    // A one-argument callable gets the first argument, not the whole list.
    template <class F> static FuncRef make(F&& f) {
        using D = std::decay_t<F>;
        if constexpr (std::is_invocable_v<D, const QVariantList&> &&
                      !std::is_invocable_v<D, const QVariant&>) {
            return FuncRef(Fn([g = D(std::forward<F>(f))](const QVariantList& a) -> QVariant {
                return result_of([&] { return g(a); });
            }));
        } else if constexpr (std::is_invocable_v<D, const QVariant&>) {
            return FuncRef(Fn([g = D(std::forward<F>(f))](const QVariantList& a) -> QVariant {
                return result_of([&] { return g(a.value(0)); });
            }));
        } else {
            return FuncRef(Fn([g = D(std::forward<F>(f))](const QVariantList&) -> QVariant {
                return result_of([&] { return g(); });
            }));
        }
    }

    bool is_valid() const { return mFn && *mFn; }
    QVariant call(const QVariantList& args = {}) const { return is_valid() ? (*mFn)(args) : QVariant(); }
    QVariant operator()(const QVariantList& args = {}) const { return call(args); }

    friend bool operator==(const FuncRef& a, const FuncRef& b) { return a.mFn == b.mFn; }
    friend bool operator!=(const FuncRef& a, const FuncRef& b) { return a.mFn != b.mFn; }

    // The reference held by a QVariant, or an invalid one.
    static FuncRef from(const QVariant& v) { return v.value<FuncRef>(); }
    QVariant to_variant() const { return QVariant::fromValue(*this); }

private:
    template <class C> static QVariant result_of(C&& call) {
        using R = std::invoke_result_t<C>;
        if constexpr (std::is_void_v<R>) {
            call();
            return {};
        } else if constexpr (std::is_same_v<std::decay_t<R>, QVariant>) {
            return call();
        } else {
            return QVariant::fromValue(call());
        }
    }

    std::shared_ptr<Fn> mFn;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::FuncRef)
