#include "multipad.h"

#include "data_router/data_router.h"
#include "polygon_util.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace virtual_gamepads {

namespace {

const QColor GREY = QColor::fromRgbF(0.3f, 0.3f, 0.3f);

qreal length(const QPointF& p) {
    return std::hypot(p.x(), p.y());
}

QPointF limited(const QPointF& v, qreal max_len) {
    const qreal len = length(v);
    if (len > max_len && len > 0)
        return v * (max_len / len);
    return v;
}

int config_int(const QVariantMap& sub, const QString& key, int fallback) {
    bool ok = false;
    const double d = sub.value(key).toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return fallback;
    return int(std::lround(std::clamp(d, -1e6, 1e6)));
}

} // namespace

QPointF dpad_vector(const QPointF& v) {
    return dpad_direction(180 + std::atan2(-v.x(), v.y()) * 180 / M_PI);
}

QPointF dpad_direction(qreal bearing) {
    qreal a = bearing + 22.5;
    if (a > 360)
        a = 0;
    if (a <= 45)
        return {0, -1};
    if (a <= 90)
        return {1, -1};
    if (a <= 135)
        return {1, 0};
    if (a <= 180)
        return {1, 1};
    if (a <= 225)
        return {0, 1};
    if (a <= 270)
        return {-1, 1};
    if (a <= 315)
        return {-1, 0};
    return {-1, -1};
}

Multipad::Multipad(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("multipad"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    mPolygonUtil = new PolygonUtil(this);
}

Multipad::~Multipad() {
    if (mOverlayAsked && mWidgetHost)
        mWidgetHost->disable_overlay_draw(this);
    remove_ports();
}

tuvi::WidgetHostApi* Multipad::host() {
    if (!mWidgetHost)
        mWidgetHost = tuvi::host_api_of(this);
    return mWidgetHost;
}

void Multipad::ready() {
    mWidgetHost = tuvi::host_api_of(this);
}

void Multipad::ending() {
    // A pad that goes while held lets go first, so that whatever its ports drive
    // is not left pressed or deflected.
    if (is_active()) {
        mIndex = -1;
        for (int i = 0; i + 1 < int(mOutputPorts.size()); ++i)
            put(i, 0.0);
        put(int(mOutputPorts.size()) - 1, false);
    }
    turn_off();
    remove_ports();
}

void Multipad::set_polygon(const QList<QPointF>& vertices) {
    mVertices = vertices;
    const int n = int(vertices.size());
    qreal area2 = 0, cx = 0, cy = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF& p = vertices[i];
        const QPointF& q = vertices[(i + 1) % n];
        const qreal cross = p.x() * q.y() - q.x() * p.y();
        area2 += cross;
        cx += (p.x() + q.x()) * cross;
        cy += (p.y() + q.y()) * cross;
    }
    // 6A = 3 * area2.
    mCentroid = area2 != 0 ? QPointF(cx / (3 * area2), cy / (3 * area2)) : QPointF();
    mIncenter.reset();
    if (n == 3) {
        const QPointF A = vertices[0], B = vertices[1], C = vertices[2];
        const qreal a = length(C - B), b = length(A - C), c = length(B - A);
        if (a + b + c > 0)
            mIncenter = (a * A + b * B + c * C) / (a + b + c);
    }
    mFrameVertices = PolygonUtil::shrink_polygon(vertices, FRAME_PADDING);
    prepare_point_test();
    update();
}

void Multipad::prepare_point_test() {
    mPointTest.clear();
    // A pad whose frame came out empty is too small or degenerate: it takes no touch.
    if (mFrameVertices.isEmpty())
        return;
    const int n = int(mVertices.size());
    const QPointF offset = pos();
    for (int i = 0; i < n; ++i) {
        const QPointF vi = mVertices[i] + offset;
        const QPointF vj = mVertices[(i - 1 + n) % n] + offset;
        EdgeTest e{vi.x(), vi.y(), vj.x(), vj.y(), vi.y(), 0};
        if (vj.y() != vi.y()) {
            // x = y * multiple + constant along the edge, computed from its upper
            // end point so that two pads sharing an edge get the same numbers and
            // a point on it is inside exactly one of them.
            const QPointF a = vi.y() < vj.y() ? vi : vj;
            const QPointF b = vi.y() < vj.y() ? vj : vi;
            e.multiple = (b.x() - a.x()) / (b.y() - a.y());
            e.constant = a.x() - a.y() * e.multiple;
        }
        mPointTest.push_back(e);
    }
}

bool Multipad::has_point(const QPointF& point) const {
    const qreal x = point.x(), y = point.y();
    bool odd = false;
    for (const EdgeTest& e : mPointTest)
        if (((e.y < y && y <= e.yj) || (e.yj < y && y <= e.y)) && y * e.multiple + e.constant < x)
            odd = !odd;
    return odd;
}

QPointF Multipad::get_center() const {
    return mIncenter ? *mIncenter : mCentroid;
}

void Multipad::add_port(const QString& name) {
    const QString prefix = tuvi::widget_ports_prefix(this);
    if (prefix.isNull() || !data_router::router())
        return;
    QString path = prefix + QLatin1Char('/');
    if (!mPortGroup.isEmpty())
        path += mPortGroup + QLatin1Char('/');
    path += name;
    mOutputPorts.emplace_back(name, data_router::PortHandle::output(path));
}

void Multipad::remove_ports() {
    mOutputPorts.clear();
}

QStringList Multipad::port_paths() const {
    QStringList out;
    for (const auto& [name, handle] : mOutputPorts)
        if (auto* port = handle.output_port())
            out.append(port->get_port_path());
    return out;
}

void Multipad::put(int port, const QVariant& value) {
    if (port < 0 || port >= int(mOutputPorts.size()))
        return;
    if (auto* out = mOutputPorts[size_t(port)].second.output_port())
        out->put_data(value);
}

void Multipad::load_touchpad_config(const QVariantMap& config) {
    remove_ports();
    mTouchpadConfig = config;
    const QString mode = config.value(QStringLiteral("mode")).toString();
    if (mode == QLatin1String("stick")) {
        const QVariantMap sub = config.value(QStringLiteral("stick_config")).toMap();
        mMode = Stick;
        radius = config_int(sub, QStringLiteral("radius"), 32);
        threshold = config_int(sub, QStringLiteral("threshold"), 0);
        for (const char* name : {"x_percent", "y_percent", "x_pixels", "y_pixels"})
            add_port(QString::fromLatin1(name));
    } else if (mode == QLatin1String("dpad")) {
        const QVariantMap sub = config.value(QStringLiteral("dpad_config")).toMap();
        mMode = DPad;
        radius = config_int(sub, QStringLiteral("radius"), 32);
        threshold = config_int(sub, QStringLiteral("threshold"), 10);
        for (const char* name : {"x", "y", "up", "down", "left", "right"})
            add_port(QString::fromLatin1(name));
    } else if (mode == QLatin1String("trigger")) {
        mMode = Trigger;
        radius = BUTTON_RADIUS;
        threshold = 0;
        add_port(QStringLiteral("value"));
    } else {
        mMode = Button;
        radius = BUTTON_RADIUS;
        threshold = 0;
    }
    // A radius below one pixel would divide by zero in the stick vector.
    radius = std::max(radius, 1);
    threshold = std::max(threshold, 0);
    add_port(QStringLiteral("pressed"));
    update();
}

void Multipad::turn_on() {
    if (mOn)
        return;
    mOn = true;
    if (auto* api = host())
        api->enable_widget_frame_input(this);
    update();
}

void Multipad::turn_off() {
    if (!mOn)
        return;
    mOn = false;
    if (auto* api = host()) {
        api->disable_widget_frame_input(this);
        api->disable_overlay_draw(this);
    }
    mOverlayAsked = false;
    update();
}

QPointF Multipad::get_vec() const {
    if (!is_active())
        return {};
    const QPointF v = mGizmoTarget - mGizmoCenter;
    if (length(v) <= threshold)
        return {};
    if (mMode == DPad)
        return dpad_vector(v);
    if (mMode == Stick)
        return limited(v, radius) / radius;
    return {};
}

QPointF Multipad::pixel_vec() const {
    if (!is_active())
        return {};
    const QPointF v = mGizmoTarget - mGizmoCenter;
    return length(v) > threshold ? v : QPointF();
}

void Multipad::_widget_frame_input(const platform::InputEvent& e) {
    using E = platform::InputEvent;
    const bool touch = e.kind == E::ScreenTouch || e.kind == E::MouseButton;
    const bool drag = e.kind == E::ScreenDrag || e.kind == E::MouseMotion;
    if (!touch && !drag)
        return;
    const int index = e.is_touch() ? e.index : 0;
    const int pressed_port = int(mOutputPorts.size()) - 1;
    if (index == mIndex) {
        if (touch && !e.pressed) {
            mIndex = -1;
            put(pressed_port, false);
            if (auto* api = host())
                api->disable_overlay_draw(this);
            mOverlayAsked = false;
        } else {
            mGizmoTarget = e.position;
            const QPointF away = mGizmoCenter - mGizmoTarget;
            const qreal len = length(away);
            if (len > radius)
                mGizmoCenter = mGizmoTarget + away / len * radius;
        }
    } else if (touch && e.pressed && has_point(e.position)) {
        mIndex = index;
        mGizmoCenter = mGizmoTarget = e.position;
        put(pressed_port, true);
        if (auto* api = host())
            api->enable_overlay_draw(this);
        mOverlayAsked = true;
    }
    if (auto* api = host())
        api->update_overlay_draw();
    if (mMode == Stick) {
        const QPointF v = get_vec();
        const QPointF px = pixel_vec();
        put(0, v.x());
        put(1, v.y());
        put(2, px.x());
        put(3, px.y());
    } else if (mMode == DPad) {
        const QPointF v = get_vec();
        put(0, v.x());
        put(1, v.y());
        put(2, v.y() < 0);
        put(3, v.y() > 0);
        put(4, v.x() < 0);
        put(5, v.x() > 0);
    } else if (mMode == Trigger) {
        put(0, trigger_value());
        update();
    }
}

qreal Multipad::trigger_value() const {
    if (!is_active() || mFrameVertices.size() < 3)
        return 0;
    const QRectF frame = QPolygonF(mFrameVertices).boundingRect().translated(pos());
    if (frame.height() <= 0)
        return 0;
    return std::clamp((frame.bottom() - mGizmoTarget.y()) / frame.height(), 0.0, 1.0);
}

void Multipad::_overlay_draw(QPainter* p) {
    if (!is_active())
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QColor fg = mOn ? fg_color : GREY;
    const QPointF pad_centre = QPointF(pos()) + get_center();
    const QPointF c = mGizmoCenter;
    auto line = [p](const QColor& color, qreal width, QPointF a, QPointF b) {
        p->setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
        p->drawLine(a, b);
    };
    auto disc = [p](const QColor& color, QPointF at, qreal r) {
        if (r <= 0)
            return;
        p->setPen(Qt::NoPen);
        p->setBrush(color);
        p->drawEllipse(at, r, r);
    };
    line(fg, 4, pad_centre, c);
    disc(hi_color, c, radius);
    disc(fg, c, radius - 2);
    if (mMode == DPad)
        for (int k = 0; k < 8; ++k) {
            // Bearings clockwise from screen-up.
            const qreal b = (22.5 + 45 * k) * M_PI / 180;
            line(hi_color, 2, c, c + radius * QPointF(std::sin(b), -std::cos(b)));
        }
    if (threshold > 0) {
        disc(hi_color, c, threshold);
        disc(fg, c, threshold - 1);
    }
    const QPointF knob =
        mMode == Button || mMode == Trigger ? c : c + limited(mGizmoTarget - c, radius);
    line(hi_color, 4, c, knob);
    disc(hi_color, c, 4);
    disc(hi_color, knob, 12);
    p->restore();
}

void Multipad::paintEvent(QPaintEvent*) {
    if (mFrameVertices.size() < 3)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF frame(mFrameVertices);
    const QColor bg = mOn ? bg_color : GREY;
    if (mOn) {
        QColor fill = bg;
        fill.setAlphaF(0.5f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(frame);
    }
    if (mMode == Trigger && is_active()) {
        // The pressed part, from the bottom up to the finger.
        const QRectF box = frame.boundingRect();
        QColor fill = fg_color;
        fill.setAlphaF(0.6f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        const qreal level = box.bottom() - trigger_value() * box.height();
        p.drawPolygon(
            frame.intersected(QRectF(box.left(), level, box.width(), box.bottom() - level)));
    }
    p.setPen(QPen(bg, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(frame);
}

} // namespace virtual_gamepads
