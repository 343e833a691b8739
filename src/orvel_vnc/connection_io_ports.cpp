#include "connection_io_ports.h"

#include "connection.h"
#include "platform/meta.h"
#include "rfb_framebuffer.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/tuvi.h"

#include <QPainter>
#include <QPointF>
#include <QVector2D>
#include <QVector3D>
#include <optional>
#include <utility>

namespace orvel_vnc {

namespace {
const QString IMAGE_PORT = QStringLiteral("framebuffer/image");
const QString HOST_INFO_SERVICE = QStringLiteral("host_info_service");

// x and y of a two- or three-component vector, as real numbers.
std::optional<std::pair<double, double>> vector_value(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QPointF:
        return std::pair(v.toPointF().x(), v.toPointF().y());
    case QMetaType::QPoint:
        return std::pair(double(v.toPoint().x()), double(v.toPoint().y()));
    case QMetaType::QVector2D: {
        const auto p = v.value<QVector2D>();
        return std::pair(double(p.x()), double(p.y()));
    }
    case QMetaType::QVector3D: {
        const auto p = v.value<QVector3D>();
        return std::pair(double(p.x()), double(p.y()));
    }
    default:
        return std::nullopt;
    }
}

// A whole decimal number that fits a keysym, or nothing.
std::optional<quint32> keysym_value(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    const QString text = v.toString().trimmed();
    bool ok = false;
    const quint32 keysym = text.toUInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return keysym;
}

// The smallest rectangle holding every pixel that is not fully transparent.
QRect opaque_bounds(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int left = argb.width(), top = argb.height(), right = -1, bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
} // namespace

ConnectionIoPorts::ConnectionIoPorts(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("io_ports"));
}

ConnectionIoPorts::~ConnectionIoPorts() {
    remove_ports();
}

void ConnectionIoPorts::initialize(QObject* connection) {
    auto* c = qobject_cast<Connection*>(connection);
    if (!c || mConnection)
        return;
    mConnection = c;
    connect(c, &Connection::connection_established, this, &ConnectionIoPorts::on_established);
    connect(c, &Connection::connection_error, this, &ConnectionIoPorts::remove_ports);
    // Failures inside the protocol end in CS_ERROR without connection_error, and a
    // new connect starts over: the ports of the old session go either way.
    connect(c, &Connection::connection_state_changed, this, [this](int state) {
        if (state == Connection::CS_ERROR || state == Connection::CS_CONNECTING)
            remove_ports();
    });
    connect(c, &Connection::bell_msg_received, this, [this] {
        if (auto* port = get_output_port(QStringLiteral("bell"))) {
            const QPointer<data_router::OutputPort> guard(port);
            port->put_data(true);
            if (guard)
                guard->put_data(false);
        }
    });
    connect(c, &Connection::server_cut_text_msg_received, this, [this](const QString& text) {
        if (auto* port = get_output_port(QStringLiteral("clipboard/text")))
            port->put_data(text);
    });
    connect(c, &Connection::desktop_size_changed, this, [this] {
        put_size();
        mDesktopDirty = true;
    });
    connect(c, &Connection::desktop_fb_changed, this, [this] {
        mDesktopDirty = true;
        if (image_wanted())
            refresh_image();
    });
    connect(c, &Connection::cursor_fb_changed, this, [this] {
        mCursorDirty = true;
        if (image_wanted())
            refresh_image();
    });
}

QString ConnectionIoPorts::port_prefix(const QString& host, int port, const QString& address,
                                       const QString& desktop_name) {
    QString name = host;
    if (name == address) {
        const QStringList words = desktop_name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty()) {
            name = words.first();
            const qsizetype colon = name.indexOf(QLatin1Char(':'));
            if (colon > 0)
                name = name.left(colon);
        }
    }
    // The name comes from the server or the network: it names one level of the
    // port tree, never more.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name = name.toLower();
    if (port >= 5900 && port <= 5999)
        return name + QStringLiteral("/rfb:") + QString::number(port - 5900);
    return name + QStringLiteral("/rfb::") + QString::number(port);
}

QString ConnectionIoPorts::port_prefix() const {
    if (!mConnection)
        return {};
    const QString address = mConnection->get_remote_address();
    QString host = address;
    if (auto* core = tuvi::core())
        if (auto* info = qobject_cast<tuvi::services::HostInfoService*>(
                core->get_service(HOST_INFO_SERVICE)))
            host = info->get_host_name(address);
    return port_prefix(host, mConnection->get_remote_port(), address,
                       mConnection->get_desktop_name());
}

void ConnectionIoPorts::on_established() {
    remove_ports();
    const QString prefix = port_prefix();
    add_output(prefix, QStringLiteral("bell"), QStringLiteral("bool"));
    add_output(prefix, QStringLiteral("clipboard/text"), QStringLiteral("string"));
    add_output(prefix, IMAGE_PORT, QStringLiteral("image"));
    add_output(prefix, QStringLiteral("framebuffer/width"), QStringLiteral("int"));
    add_output(prefix, QStringLiteral("framebuffer/height"), QStringLiteral("int"));
    add_output(prefix, QStringLiteral("framebuffer/size"), QStringLiteral("vec2"));

    add_input(prefix, QStringLiteral("clipboard/text"), QStringLiteral("string"), CLIPBOARD_TEXT);
    add_input(prefix, QStringLiteral("keyboard/type_text(text)"), QStringLiteral("string"),
              TYPE_TEXT);
    add_input(prefix, QStringLiteral("keyboard/press_key(x11_keysym)"), QStringLiteral("string"),
              PRESS_KEY);
    add_input(prefix, QStringLiteral("keyboard/release_key(x11_keysym)"), QStringLiteral("string"),
              RELEASE_KEY);
    add_input(prefix, QStringLiteral("pointer/pos/xy"), QStringLiteral("vec2"), POS_XY);
    add_input(prefix, QStringLiteral("pointer/pos/x"), QStringLiteral("number"), POS_X);
    add_input(prefix, QStringLiteral("pointer/pos/y"), QStringLiteral("number"), POS_Y);
    add_input(prefix, QStringLiteral("pointer/speed/xy"), QStringLiteral("vec2"), SPEED_XY);
    add_input(prefix, QStringLiteral("pointer/speed/x"), QStringLiteral("number"), SPEED_X);
    add_input(prefix, QStringLiteral("pointer/speed/y"), QStringLiteral("number"), SPEED_Y);
    for (int n = 1; n <= 8; ++n)
        add_input(prefix, QStringLiteral("pointer/buttons/%1/pressed").arg(n),
                  QStringLiteral("bool"), BUTTON_PRESSED, n);

    put_size();
    mDesktopDirty = mCursorDirty = true;
    if (auto* p = get_output_port(IMAGE_PORT))
        connect(p, &data_router::OutputPort::data_access, this, &ConnectionIoPorts::refresh_image);
}

void ConnectionIoPorts::put_size() {
    const QSize size = mConnection->get_desktop_size();
    if (auto* p = get_output_port(QStringLiteral("framebuffer/width")))
        p->put_data(size.width());
    if (auto* p = get_output_port(QStringLiteral("framebuffer/height")))
        p->put_data(size.height());
    if (auto* p = get_output_port(QStringLiteral("framebuffer/size")))
        p->put_data(QPointF(size.width(), size.height()));
}

void ConnectionIoPorts::add_output(const QString& prefix, const QString& name,
                                   const QString& data_type) {
    auto* router = data_router::router();
    if (!router)
        return;
    data_router::OutputPort* port =
        router->add_output_port(prefix + QLatin1Char('/') + name, QString(QLatin1String("")));
    if (!port)
        return;
    platform::set_meta(port, QStringLiteral("data_type"), data_type);
    platform::set_meta(port, QStringLiteral("port_class"), name);
    mOutputs.push_back({name, data_router::PortHandle(port)});
}

void ConnectionIoPorts::add_input(const QString& prefix, const QString& name,
                                  const QString& data_type, int port_class, int button) {
    auto* router = data_router::router();
    if (!router)
        return;
    data_router::InputPort* port = router->add_input_port(prefix + QLatin1Char('/') + name);
    if (!port)
        return;
    platform::set_meta(port, QStringLiteral("data_type"), data_type);
    platform::set_meta(port, QStringLiteral("port_class"), name);
    if (button > 0)
        platform::set_meta(port, QStringLiteral("button_num"), button);
    connect(port, &data_router::InputPort::data_changed, this,
            [this, name, port_class, button](const QVariant&, const QVariant& value) {
                on_input(name, port_class, button, value);
            });
    mInputs.push_back({name, data_router::PortHandle(port)});
}

data_router::OutputPort* ConnectionIoPorts::get_output_port(const QString& name) const {
    for (const Port& p : mOutputs)
        if (p.name == name)
            return p.handle.output_port();
    return nullptr;
}

data_router::InputPort* ConnectionIoPorts::get_input_port(const QString& name) const {
    for (const Port& p : mInputs)
        if (p.name == name)
            return p.handle.input_port();
    return nullptr;
}

void ConnectionIoPorts::remove_ports() {
    // Handles remove their ports; a port's removal may reach a listener that
    // adds or removes again, so the lists are emptied first.
    std::vector<Port> outputs = std::exchange(mOutputs, {});
    std::vector<Port> inputs = std::exchange(mInputs, {});
    outputs.clear();
    inputs.clear();
}

bool ConnectionIoPorts::image_wanted() const {
    auto* port = get_output_port(IMAGE_PORT);
    return port && port->is_connected();
}

void ConnectionIoPorts::refresh_image() {
    auto* port = get_output_port(IMAGE_PORT);
    if (!mConnection || !port || (!mDesktopDirty && !mCursorDirty))
        return;
    if (mDesktopDirty)
        mDesktopImage = mConnection->get_desktop_fb()->get_image();
    if (mCursorDirty) {
        RfbFramebuffer* fb = mConnection->get_cursor_fb();
        mCursorImage = fb->get_size().isEmpty() ? QImage() : fb->get_image();
    }
    mDesktopDirty = mCursorDirty = false;
    QImage result = mDesktopImage.copy();
    if (!mCursorImage.isNull() && !result.isNull()) {
        const QRect bounds = opaque_bounds(mCursorImage);
        if (!bounds.isEmpty()) {
            const QPoint pointer = mConnection->get_pointer_pos();
            const QPoint at = QPoint(std::max(pointer.x(), 0), std::max(pointer.y(), 0)) -
                              mConnection->get_cursor_hotspot() + bounds.topLeft();
            QPainter p(&result);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.drawImage(at, mCursorImage, bounds);
        }
    }
    ++mImagesBuilt;
    port->put_data(result);
}

void ConnectionIoPorts::on_input(const QString&, int port_class, int button,
                                 const QVariant& value) {
    Connection* c = mConnection;
    if (!c)
        return;
    auto words_xy = [](const QVariant& v, bool runs) -> std::pair<QVariant, QVariant> {
        if (auto vec = vector_value(v))
            return {vec->first, vec->second};
        if (v.typeId() == QMetaType::QString) {
            const QStringList words = v.toString().split(
                QLatin1Char(' '), runs ? Qt::SkipEmptyParts : Qt::KeepEmptyParts);
            return {words.size() > 0 ? QVariant(words[0]) : QVariant(0),
                    words.size() > 1 ? QVariant(words[1]) : QVariant(0)};
        }
        return {0, 0};
    };
    switch (PortClass(port_class)) {
    case CLIPBOARD_TEXT:
        c->send_clipboard(value.isValid() && !value.isNull() ? value.toString() : QString());
        break;
    case TYPE_TEXT:
        if (value.isValid() && !value.isNull())
            c->send_text(value.toString());
        break;
    case PRESS_KEY:
    case RELEASE_KEY:
        if (auto keysym = keysym_value(value))
            c->set_key_pressed(*keysym, port_class == PRESS_KEY);
        break;
    case POS_XY: {
        const auto [x, y] = words_xy(value, false);
        c->set_pointer_pos_x(x);
        c->set_pointer_pos_y(y);
        break;
    }
    case POS_X:
        c->set_pointer_pos_x(value);
        break;
    case POS_Y:
        c->set_pointer_pos_y(value);
        break;
    case SPEED_XY: {
        const auto [x, y] = words_xy(value, true);
        c->set_pointer_speed_x(x);
        c->set_pointer_speed_y(y);
        break;
    }
    case SPEED_X:
        c->set_pointer_speed_x(value);
        break;
    case SPEED_Y:
        c->set_pointer_speed_y(value);
        break;
    case BUTTON_PRESSED:
        c->set_button_pressed(button, value);
        break;
    }
}

} // namespace orvel_vnc
