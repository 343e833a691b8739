#pragma once

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quib_host {

class QuibHostModule;

// The host API object, "quib_host_api": all that a quib reaches of the
// application. Every operation is invokable from the quib's script; function
// references are a script object and the name of one of its methods. The host's
// signals are relayed under the same names.
class QuibHostApi : public QObject {
    Q_OBJECT
  public:
    explicit QuibHostApi(QuibHostModule* host);

    Q_INVOKABLE QVariant load_quib(const QVariant& bytes);
    // A host operation by name with up to ten arguments; "unknown operation: "
    // and the name for one the host does not offer.
    Q_INVOKABLE QVariant call(const QString& operation, const QVariant& a0 = {},
                              const QVariant& a1 = {}, const QVariant& a2 = {},
                              const QVariant& a3 = {}, const QVariant& a4 = {},
                              const QVariant& a5 = {}, const QVariant& a6 = {},
                              const QVariant& a7 = {}, const QVariant& a8 = {},
                              const QVariant& a9 = {});
    Q_INVOKABLE void enable_canvas_input(QObject* object);
    Q_INVOKABLE void disable_canvas_input(QObject* object);
    // Only objects of the quib (its root GUI and below); null for any other.
    Q_INVOKABLE QObject* get_node_from_path(const QString& path);
    Q_INVOKABLE QVariant get_path_from_node(QObject* object);
    Q_INVOKABLE QString get_var(const QString& name);
    Q_INVOKABLE QStringList get_var_list();
    Q_INVOKABLE QVariant log_debug(QObject* source, const QVariant& content);
    Q_INVOKABLE QVariant log_notice(QObject* source, const QVariant& content);
    Q_INVOKABLE QVariant log_error(QObject* source, const QVariant& content);
    // Bytes are a byte array or a text (sent as UTF-8).
    Q_INVOKABLE QString send(const QVariant& bytes, const QString& address,
                             QObject* sender = nullptr);
    // An image, or a file of the package given by its path below the package top.
    Q_INVOKABLE QString set_icon(const QVariant& image);
    Q_INVOKABLE QVariant set_var(const QString& name, const QVariant& value);
    // The rectangle as {x, y, width, height}, [x, y, width, height] or a rectangle.
    Q_INVOKABLE QString show_region(const QVariant& rectangle, bool fullscreen = false);
    Q_INVOKABLE void update_quib_download_progress(double fraction);
    Q_INVOKABLE bool add_widget_factory(const QString& product_id, const QString& product_name,
                                        const QJSValue& object, const QString& method);
    Q_INVOKABLE bool remove_widget_factory(const QString& product_id);
    Q_INVOKABLE QString add_zolm_extension(const QString& command, const QJSValue& object,
                                           const QString& method);
    Q_INVOKABLE bool has_zolm_extension(const QString& command) const;
    Q_INVOKABLE QString remove_zolm_extension(const QString& command);
    // The extension's result as text (undefined and null give ""), or the error.
    Q_INVOKABLE QString call_zolm_extension(const QString& command, const QVariant& cmdline,
                                            QObject* source);
    Q_INVOKABLE QStringList get_zolm_extensions() const;
    // Another form of the package, instanced under `name` (null on failure).
    Q_INVOKABLE QObject* add_quib(const QString& file, const QString& name);
    // No module is reachable from a quib: always null.
    Q_INVOKABLE QObject* get_module(const QString& name);

    // The extensions go with the quib they belong to.
    void clear_zolm_extensions() {
        mZolmExtensions.clear();
        mExtensionOrder.clear();
    }

  signals:
    void quib_displayed(QObject* root);
    void quib_concealed(QObject* root);
    void new_log_entry3(QObject* source, const QString& level, const QVariant& content);
    void var_changed1(const QString& name);
    void var_changed2(const QString& name, const QString& value);
    void var_changed3(const QString& name, const QString& value, const QString& old_value);

  private:
    struct FunctionRef {
        QJSValue object;
        QString method;
    };
    QPointer<QuibHostModule> mHost;
    QHash<QString, FunctionRef> mZolmExtensions;
    QStringList mExtensionOrder;
};

} // namespace quib_host
