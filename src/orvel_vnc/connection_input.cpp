#include "connection.h"

#include "scancode2keysym.h"
#include "x11keysyms.h"

#include <QMetaType>
#include <QPointF>
#include <QVector2D>
#include <QVector3D>
#include <cmath>

namespace orvel_vnc {

namespace {
bool is_whole_number(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool is_real_number(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// The component of a vector of two or three components, if v is one.
std::optional<double> vector_component(const QVariant& v, int index) {
    switch (v.typeId()) {
    case QMetaType::QPointF: {
        const QPointF p = v.toPointF();
        return index == 0 ? p.x() : p.y();
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return index == 0 ? p.x() : p.y();
    }
    case QMetaType::QVector2D:
        return v.value<QVector2D>()[index];
    case QMetaType::QVector3D:
        return v.value<QVector3D>()[index];
    default:
        return std::nullopt;
    }
}

// The leading number of a text ("12abc" gives 12, "abc" gives 0).
double text_number(const QString& text, bool whole) {
    const QString t = text.trimmed();
    int end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')))
        ++end;
    bool dot = false;
    while (end < t.size() && (t[end].isDigit() || (!whole && !dot && t[end] == QLatin1Char('.')))) {
        dot |= t[end] == QLatin1Char('.');
        ++end;
    }
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return ok && std::isfinite(v) ? (whole ? std::trunc(v) : v) : 0.0;
}

// A value as a real number: no value gives fallback, a text without a number 0.
double real_value(const QVariant& v, double fallback) {
    if (!v.isValid() || v.isNull())
        return fallback;
    if (v.typeId() == QMetaType::QString)
        return text_number(v.toString(), false);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

// A pointer position value in pixels, for an axis of the given extent.
double position_value(const QVariant& v, int extent, int component) {
    if (is_whole_number(v))
        return double(v.toLongLong());
    if (is_real_number(v)) {
        const double d = v.toDouble();
        return std::isfinite(d) ? d * extent : 0.0;
    }
    if (auto c = vector_component(v, component))
        return std::isfinite(*c) ? *c : 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString();
        if (t.contains(QLatin1Char('.')))
            return text_number(t, false) * extent;
        return text_number(t, true);
    }
    return 0.0;
}
} // namespace

void Connection::set_pointer_pos_x(const QVariant& value) {
    const int w = mDesktopSize.width();
    mPointer.fpos_x = std::clamp(position_value(value, w, 0), 0.0, double(std::max(w, 0)));
}

void Connection::set_pointer_pos_y(const QVariant& value) {
    const int h = mDesktopSize.height();
    mPointer.fpos_y = std::clamp(position_value(value, h, 1), 0.0, double(std::max(h, 0)));
}

void Connection::set_pointer_speed_x(const QVariant& value) {
    mPointer.speed_x = std::clamp(real_value(value, 0.0), -10.0, 10.0);
}

void Connection::set_pointer_speed_y(const QVariant& value) {
    mPointer.speed_y = std::clamp(real_value(value, 0.0), -10.0, 10.0);
}

void Connection::set_pointer_speed_multiplier(const QVariant& value) {
    mPointer.speed_multiplier = std::clamp(real_value(value, 10.0), 1.0, 100.0);
}

void Connection::set_button_pressed(int button, const QVariant& value) {
    if (button < 1 || button > 8)
        return;
    const int bit = 1 << (button - 1);
    if (value.isValid() && value.toBool())
        mPointer.button_mask |= bit;
    else
        mPointer.button_mask &= ~bit;
    mPointer.dirty = true;
}

void Connection::pointer_step() {
    Pointer& p = mPointer;
    p.fpos_x = std::clamp(p.fpos_x + p.speed_x * p.speed_multiplier, 0.0,
                          double(std::max(mDesktopSize.width(), 0)));
    p.fpos_y = std::clamp(p.fpos_y + p.speed_y * p.speed_multiplier, 0.0,
                          double(std::max(mDesktopSize.height(), 0)));
    if (int(p.fpos_x) != p.ipos_x || int(p.fpos_y) != p.ipos_y)
        p.dirty = true;
    if (p.dirty)
        send_pointer();
}

void Connection::send_pointer() {
    if (!input_open())
        return; // stays dirty: the first tick after initialisation sends it
    Pointer& p = mPointer;
    p.ipos_x = int(p.fpos_x);
    p.ipos_y = int(p.fpos_y);
    p.dirty = false;
    send_input([&](RfbWriter& w) { w.pointer_event(p.button_mask, p.ipos_x, p.ipos_y); });
}

void Connection::set_key_pressed(quint32 keysym, bool pressed) {
    send_input([&](RfbWriter& w) { w.key_event(pressed, keysym); });
}

void Connection::send_char(const QString& character) {
    const QList<uint> chars = character.toUcs4();
    if (chars.size() != 1)
        return;
    const uint c = chars[0];
    quint32 keysym;
    if (c == '\n' || c == '\r')
        keysym = x11keysyms::XK_Return;
    else if (c == '\t')
        keysym = x11keysyms::XK_Tab;
    else if (c == '\b')
        keysym = x11keysyms::XK_BackSpace;
    else if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return; // other control characters name no key
    else if (c <= 0xff)
        keysym = c;
    else
        keysym = x11keysyms::UNICODE_KEYSYM_BASE + c;
    send_input([&](RfbWriter& w) {
        w.key_event(true, keysym);
        w.key_event(false, keysym);
    });
}

void Connection::send_text(const QString& text) {
    const QList<uint> chars = text.toUcs4();
    for (uint c : chars)
        send_char(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
}

void Connection::send_clipboard(const QString& text) {
    if (!input_open())
        return;
    const QByteArray utf8 = text.toUtf8();
    if (mCore.send_clipboard_utf8(std::string_view(utf8.constData(), size_t(utf8.size())))) {
        queued();
        return;
    }
    const QList<uint> codes = text.toUcs4();
    send_input([&](RfbWriter& w) {
        w.client_cut_text(reinterpret_cast<const uint32_t*>(codes.constData()), codes.size());
    });
}

void Connection::process_key_event(const platform::InputEvent& event) {
    quint32 keysym = 0;
    const uint code = event.text.size() == 1 ? event.text[0].unicode() : 0;
    if (code >= 1 && code <= 255) {
        keysym = code == '\n' ? x11keysyms::XK_Return : code;
    } else if (auto k = keysym_for_key(event.key, event.modifiers)) {
        keysym = *k;
    } else {
        return;
    }
    set_key_pressed(keysym, event.pressed);
}

} // namespace orvel_vnc
