#pragma once

#include "connection_item.h"
#include "platform/node.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <utility>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace data_router {
class InputPort;
class OutputPort;
} // namespace data_router

namespace tuvi {
class NodeSelector;
class ScrollerContainer;
} // namespace tuvi

namespace io_ports_connector {

// The list of connections between ports of the router, with the buttons and the
// two port selectors that edit it. Its start (ready) loads the saved file and
// follows the router from then on.
class IoPortsConnectorGui : public QWidget, public platform::Node {
    Q_OBJECT
  public:
    explicit IoPortsConnectorGui(QWidget* parent = nullptr);
    ~IoPortsConnectorGui() override;

    void ready() override;
    void ending() override;

    // Ports are given as paths (QString) or port objects. An item of the same
    // pair is returned as it is.
    ConnectionItem* add_item(const QVariant& output, const QVariant& input, bool disabled = false);
    QList<ConnectionItem*> items() const { return mItems; }
    ConnectionItem* item(const QString& output_path, const QString& input_path) const;
    ConnectionItem* selected_item() const { return mSelected; }

    // The buttons' actions.
    void add_connection();
    void toggle_connection();
    void remove_connection();
    // Writes the file; false (and an error logged) when it cannot be written.
    bool save();

    // Below the user data directory, as set now.
    static QString conf_path();

    tuvi::ScrollerContainer* items_container() const { return mItemsContainer; }
    QWidget* items_widget() const { return mItemsWidget; }
    tuvi::NodeSelector* output_port_selector() const { return mOutputSelector; }
    tuvi::NodeSelector* input_port_selector() const { return mInputSelector; }
    QPushButton* button(const QString& name) const;
    QLabel* status_label() const { return mStatus; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void load();
    void list_router_connections();
    void follow_router();
    void on_output_port_added(data_router::OutputPort* port);
    void on_input_port_added(data_router::InputPort* port);
    void port_appeared(const QList<ConnectionItem*>& items);
    void on_port_removed(const QString& path, bool output);
    void on_connection_added(data_router::OutputPort* output, data_router::InputPort* input);
    void on_connection_removed(data_router::OutputPort* output, data_router::InputPort* input);
    void on_output_selected(QObject* node);
    void on_input_selected(QObject* node);
    void select(ConnectionItem* item);
    void show_selector(tuvi::NodeSelector* selector);
    void show_list();
    void fit_items();
    void set_status(const QString& text, bool error);
    QString output_path_of(const QVariant& v) const;
    QString input_path_of(const QVariant& v) const;

    QList<ConnectionItem*> mItems;
    // By the pair of paths: the text key (output + "->" + input) is ambiguous for
    // names that hold "->" themselves.
    using PathPair = std::pair<QString, QString>;
    QHash<PathPair, ConnectionItem*> mByKey;
    QHash<QString, QList<ConnectionItem*>> mByOutput;
    QHash<QString, QList<ConnectionItem*>> mByInput;
    QPointer<ConnectionItem> mSelected;
    QString mChosenOutput;
    QString mChosenInput;
    bool mStarted = false;
    // The list was changed by the user since it was last saved.
    bool mUnsaved = false;

    tuvi::ScrollerContainer* mItemsContainer;
    QWidget* mItemsWidget;
    QVBoxLayout* mItemsLayout;
    QWidget* mButtons;
    QLabel* mHint;
    QLabel* mEmpty;
    QLabel* mStatus;
    tuvi::NodeSelector* mOutputSelector;
    tuvi::NodeSelector* mInputSelector;
    QList<QMetaObject::Connection> mRouterConns;
};

} // namespace io_ports_connector
