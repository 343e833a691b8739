#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

namespace data_router {

constexpr int PORT_TYPE_INPUT = 0;
constexpr int PORT_TYPE_OUTPUT = 1;

class OutputPort;

// A port that receives values. Consumers react in data_changed.
class InputPort : public QObject {
    Q_OBJECT
public:
    explicit InputPort(const QString& name);
    ~InputPort() override;

    int get_port_type() const { return PORT_TYPE_INPUT; }
    QString get_port_path() const;
    void put_data(const QVariant& value);
    const QVariant& get_data() const { return mData; }

signals:
    void data_changed(const QVariant& old_value, const QVariant& new_value);

private:
    friend class OutputPort;
    friend class DataRouter;
    QVariant mData;
    std::vector<OutputPort*> mSources; // output ports connected to this one
};

// A port that producers put values on; every value goes at once to the connected
// input ports, in connection order.
class OutputPort : public QObject {
    Q_OBJECT
public:
    explicit OutputPort(const QString& name);
    ~OutputPort() override;

    int get_port_type() const { return PORT_TYPE_OUTPUT; }
    QString get_port_path() const;
    void put_data(const QVariant& value);
    // Puts value only when it differs from the stored one; true when it did.
    bool put_if_changed(const QVariant& value);
    // Signals data_access first, so a lazy producer can put a fresh value.
    QVariant access_data();
    // The stored value, read without the access notification.
    const QVariant& get_data() const { return mData; }
    bool add_connection(InputPort* input);
    bool remove_connection(InputPort* input);
    QList<InputPort*> get_connections() const;
    bool is_connected() const { return !mConnections.empty(); }

signals:
    void data_access();
    void connections_changed();

private:
    friend class InputPort;
    friend class DataRouter;
    void drop_input(InputPort* input);
    QVariant mData;
    std::vector<InputPort*> mConnections;
};

using PortCreationCallback = std::function<void(QObject* port)>;

// The two trees of named ports and the connections between them.
class DataRouter : public QObject {
    Q_OBJECT
public:
    explicit DataRouter(QObject* parent = nullptr);
    ~DataRouter() override;

    // The router of this process (the most recently made one).
    static DataRouter* instance();

    InputPort* add_input_port(const QString& path, const QVariant& initial = {});
    OutputPort* add_output_port(const QString& path, const QVariant& initial = {});
    void remove_port(QObject* port);

    QObject* get_input_port(const QString& path) const;
    QObject* get_output_port(const QString& path) const;
    bool has_input_port(const QString& path) const { return get_input_port(path) != nullptr; }
    bool has_output_port(const QString& path) const { return get_output_port(path) != nullptr; }

    // Each argument is a path (QString) or a port object (QObject*).
    bool add_connection(const QVariant& output, const QVariant& input);
    bool remove_connection(const QVariant& output, const QVariant& input);
    bool add_connection(OutputPort* output, InputPort* input);
    bool remove_connection(OutputPort* output, InputPort* input);
    bool has_connection(const QString& output_path, const QString& input_path) const;
    QVariantList get_connections() const;

    QList<InputPort*> get_input_ports() const;
    QList<OutputPort*> get_output_ports() const;
    QString input_node_to_port_path(const QObject* node) const;
    QString output_node_to_port_path(const QObject* node) const;

    void request_port_creation_notice(int kind, const QString& path, PortCreationCallback callback);

    void set_node_icon(const QString& path, const QImage& image, int size);
    QImage get_node_icon(const QObject* node, int size) const;

    QObject* input_root() const { return mInputRoot; }
    QObject* output_root() const { return mOutputRoot; }

signals:
    void input_port_added(data_router::InputPort* port);
    void output_port_added(data_router::OutputPort* port);
    void input_port_removed(const QString& path);
    void output_port_removed(const QString& path);
    void connection_added(data_router::OutputPort* output, data_router::InputPort* input);
    void connection_removed(data_router::OutputPort* output, data_router::InputPort* input);

private:
    QObject* lookup(QObject* root, const QString& path) const;
    QObject* make_path(QObject* root, const QStringList& segments);
    QString node_path(const QObject* root, const QObject* node) const;
    OutputPort* resolve_output(const QVariant& v) const;
    InputPort* resolve_input(const QVariant& v) const;
    void run_creation_notices(int kind, const QString& path, QObject* port);
    QImage builtin_icon(const QString& key) const;

    QObject* mInputRoot;
    QObject* mOutputRoot;
    QHash<QString, QMap<int, QImage>> mNodeIcons;
    QHash<QString, QList<PortCreationCallback>> mCreationNotices[2];
    mutable QHash<QString, QImage> mBuiltinIcons;
};

// Shorthand for the router of this process.
inline DataRouter* router() { return DataRouter::instance(); }

// Developer traces of the router.
Q_DECLARE_LOGGING_CATEGORY(lc_router)

} // namespace data_router
