#pragma once

#include "quib_instance.h"

#include <QJSValue>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace tuvi {
class Canvas;
}

namespace quib_host {

class QuibHostApi;

// What the running quib works with, behind the host API: the runtime and its
// root GUI on the quib canvas, the host's log, the host variables, the widget
// factories the quib publishes and the names of nodes for the quib.
//
// Once the user confirms, the instancer (QuibRuntime::create in the
// application, see quib_instance.h and runtime_instance.cpp) gets the unpack
// directory and the API object. The session then owns the runtime: it
// reparents the root GUI into the quib canvas, calls the quib's methods only
// through QuibInstance::call_method (widget factories with no arguments,
// taking a returned form that no view shows), and frees the runtime after the
// root GUI is off the canvas, at the end of a frame, never inside a script call.
class QuibSession : public QObject {
    Q_OBJECT
  public:
    // `host` is the module: the source of its own log entries, the top of the
    // node paths, and whose end stops the factories.
    QuibSession(QObject* host, tuvi::Canvas* quib_canvas, QuibHostApi* api);
    ~QuibSession() override;

    // "" or a null QVariant when the entry is dropped. Levels "debug", "notice", "error".
    QVariant add_log_entry(QObject* source, const QString& level, const QVariant& content);
    void log_host(const QString& level, const QVariant& content) {
        add_log_entry(mHost, level, content);
    }

    // "" or a null QVariant when the value is unchanged.
    QVariant set_variable(const QString& name, const QVariant& value);
    QString get_variable(const QString& name) const;
    QStringList get_variables() const;

    // Instances the quib unpacked in `dir` onto the quib canvas; false with
    // *error set (and logged) when it cannot run.
    bool instance(const QString& dir, QString* error);
    // Takes the quib away: its factories, its ZOLM extensions, its GUI, and
    // its runtime at the end of the frame.
    void drop();
    bool go_back();
    QuibInstance* quib() const { return mQuib.get(); }
    QWidget* root() const { return mQuibRoot; }
    void set_instancer(QuibInstancer instancer) { mInstancer = std::move(instancer); }

    bool add_widget_factory(const QString& product_id, const QString& product_name,
                            const QJSValue& object, const QString& method);
    bool remove_widget_factory(const QString& product_id);
    void remove_widget_factories();
    int widget_factory_task_id(const QString& product_id) const {
        return mWidgetFactoryTaskIds.value(product_id, -1);
    }

    // A text, or a null QVariant.
    QVariant get_path_from_node(QObject* object) const;
    QObject* get_node_from_path(const QString& path) const;

  signals:
    void new_log_entry3(QObject* source, const QString& level, const QVariant& content);
    void var_changed1(const QString& name);
    void var_changed2(const QString& name, const QString& value);
    void var_changed3(const QString& name, const QString& value, const QString& old_value);

  private:
    QObject* make_widget(const QJSValue& object, const QString& method);

    QObject* mHost;
    tuvi::Canvas* mQuibCanvas;
    QuibHostApi* mApi;
    QMap<QString, QString> mVariables;
    QMap<QString, int> mWidgetFactoryTaskIds;
    std::unique_ptr<QuibInstance> mQuib;
    QPointer<QWidget> mQuibRoot;
    QuibInstancer mInstancer;
};

// "debug", "notice" or "error".
QString level_name(LogLevel level);

} // namespace quib_host
