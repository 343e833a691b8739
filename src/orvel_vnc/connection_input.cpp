#include "connection.h"

#include "scancode2keysym.h"
#include "tuvi/log.h"
#include "x11keysyms.h"
#include "xt_scan_code.h"

#include <QMetaType>
#include <QPointF>
#include <QVector2D>
#include <QVector3D>
#include <algorithm>
#include <cmath>
#include <utility>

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

// Keeps a new button mask for the next PointerEvents: a press and release
// within one tick are both sent; a flood is cut short, its last mask kept.
void add_button_change(std::vector<int>& changes, int mask, int limit) {
    if (int(changes.size()) < limit)
        changes.push_back(mask);
    else
        changes.back() = mask;
}

// Characters that name no key of their own: C0 controls, DEL and C1 controls.
bool is_control(uint c) {
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// The keysym of a control character whose key the scan-code map does not hold.
std::optional<quint32> control_keysym(uint c) {
    using namespace x11keysyms;
    switch (c) {
    case '\t':
        return XK_Tab;
    case '\n':
    case '\r':
        return XK_Return;
    case '\b':
        return XK_BackSpace;
    case 0x1b:
        return XK_Escape;
    case 0x7f:
        return XK_Delete;
    default:
        break;
    }
    if (c >= 1 && c <= 26) // Ctrl with a letter
        return quint32('a' + c - 1);
    return std::nullopt;
}

// The keysym a device key event sends down: the character it carries, except
// for control characters (Return, Tab, Ctrl+C...), which take the key's own
// keysym; a letter typed with Ctrl or Alt is the small letter unless Shift is
// held. Characters beyond ISO 8859-1 are Unicode keysyms.
std::optional<quint32> event_keysym(const platform::InputEvent& event) {
    const QList<uint> chars = event.text.toUcs4();
    const uint c = chars.size() == 1 ? chars[0] : 0;
    if (c != 0 && !is_control(c))
        return x11keysyms::char_keysym(c);
    std::optional<quint32> keysym = keysym_for_key(event.key, event.modifiers);
    if (!keysym && c != 0)
        return control_keysym(c);
    const int mods = event.modifiers;
    if (keysym && *keysym >= 'A' && *keysym <= 'Z' &&
        (mods & (Qt::ControlModifier | Qt::AltModifier)) && !(mods & Qt::ShiftModifier))
        *keysym += 'a' - 'A';
    return keysym;
}

// Names a key apart from every other: its scan code when the platform gives
// one (Qt's key code of a release may differ from its press's), else its key
// code, keypad keys apart.
qint64 key_identity(const platform::InputEvent& event) {
    if (event.scan_code != 0)
        return (qint64(1) << 32) | quint32(event.scan_code);
    return qint64(event.key) | (event.modifiers & Qt::KeypadModifier);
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
    Pointer& p = mPointer;
    const int bit = 1 << (button - 1);
    const int mask = value.isValid() && value.toBool() ? p.button_mask | bit : p.button_mask & ~bit;
    if (mask != p.button_mask)
        add_button_change(p.button_changes, mask, MAX_BUTTON_CHANGES);
    p.button_mask = mask;
    p.dirty = true;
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
    if (mViewOnly) {
        p.dirty = false;
        p.button_changes.clear();
        return;
    }
    p.ipos_x = int(p.fpos_x);
    p.ipos_y = int(p.fpos_y);
    p.dirty = false;
    std::vector<int> masks = std::exchange(p.button_changes, {});
    if (masks.empty())
        masks.push_back(p.button_mask);
    p.sent_mask = masks.back();
    send_input([&](RfbWriter& w) {
        for (int mask : masks)
            w.pointer_event(mask, p.ipos_x, p.ipos_y);
    });
}

void Connection::set_key_pressed(quint32 keysym, bool pressed) {
    if (mViewOnly)
        return;
    send_input([&](RfbWriter& w) { w.key_event(pressed, keysym); });
}

void Connection::send_char(const QString& character) {
    const QList<uint> chars = character.toUcs4();
    if (chars.size() != 1 || mViewOnly)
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
    else
        keysym = x11keysyms::char_keysym(c);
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
    if (!input_open() || mViewOnly)
        return;
    const QByteArray utf8 = text.toUtf8();
    bool first_fallback = false;
    if (mCore.send_clipboard_utf8(std::string_view(utf8.constData(), size_t(utf8.size())),
                                  &first_fallback)) {
        queued();
        return;
    }
    if (first_fallback)
        tuvi::log_notice(
            this, QStringLiteral("The server's extended clipboard announces nothing (no notify): "
                                 "clipboard text goes to it as Latin-1"));
    const QList<uint> codes = text.toUcs4();
    send_input([&](RfbWriter& w) {
        w.client_cut_text(reinterpret_cast<const uint32_t*>(codes.constData()), codes.size());
    });
}

void Connection::write_key(RfbWriter& w, bool down, quint32 keysym, quint32 xt_code) const {
    if (mExtendedKeys && xt_code != 0)
        w.qemu_key_event(down, keysym, xt_code);
    else
        w.key_event(down, keysym);
}

void Connection::process_key_event(const platform::InputEvent& event) {
    const qint64 key = key_identity(event);
    auto held = std::find_if(mKeysDown.begin(), mKeysDown.end(),
                             [key](const KeyDown& k) { return k.key == key; });
    if (!event.pressed) {
        // The keysym and code the press sent, whatever the release reports.
        std::optional<quint32> keysym;
        quint32 xt_code = 0;
        if (held != mKeysDown.end()) {
            keysym = held->keysym;
            xt_code = held->xt_code;
            mKeysDown.erase(held);
        } else if (mViewOnly) {
            return; // its press never went out
        } else {
            keysym = event_keysym(event);
            xt_code = xt_from_native(event.scan_code);
        }
        if (keysym)
            send_input([&](RfbWriter& w) { write_key(w, false, *keysym, xt_code); });
        return;
    }
    if (!input_open() || mViewOnly)
        return;
    // A repeat sends the keysym and code of the first press again.
    const bool repeat = held != mKeysDown.end();
    const std::optional<quint32> keysym =
        repeat ? std::optional<quint32>(held->keysym) : event_keysym(event);
    if (!keysym)
        return;
    // The code only when it goes out: the release takes the press's form.
    const quint32 xt_code =
        repeat ? held->xt_code : (mExtendedKeys ? xt_from_native(event.scan_code) : 0);
    if (!repeat && int(mKeysDown.size()) < MAX_KEYS_DOWN)
        mKeysDown.push_back({key, *keysym, xt_code});
    send_input([&](RfbWriter& w) { write_key(w, true, *keysym, xt_code); });
}

void Connection::set_view_only(bool on) {
    if (on == mViewOnly)
        return;
    // What is down now is released while it still may be.
    if (on)
        release_input();
    mViewOnly = on;
    // The protocol core's own clipboard replies stop too.
    mCore.writer().set_input_blocked(on);
}

void Connection::release_input() {
    Pointer& p = mPointer;
    if (mViewOnly) {
        // Nothing went down on the server since view-only came on.
        mKeysDown.clear();
        p.button_mask = 0;
        p.button_changes.clear();
        return;
    }
    const std::vector<KeyDown> keys = std::exchange(mKeysDown, {});
    const bool buttons = p.button_mask != 0 || p.sent_mask != 0;
    if (p.button_mask != 0) {
        p.button_mask = 0;
        add_button_change(p.button_changes, 0, MAX_BUTTON_CHANGES);
    }
    if (keys.empty() && !buttons)
        return;
    // What the server saw go down went out in this connection: its release goes
    // too when the core has just failed, while the stream is still open.
    const bool seen = !keys.empty() || p.sent_mask != 0;
    if (!mStream || !(input_open() || (seen && mCore.state() == State::Error)))
        return; // a press not sent yet waits for the pointer tick with its release
    RfbWriter& w = mCore.writer();
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        write_key(w, false, it->keysym, it->xt_code);
    if (buttons) {
        p.ipos_x = int(p.fpos_x);
        p.ipos_y = int(p.fpos_y);
        p.dirty = false;
        std::vector<int> masks = std::exchange(p.button_changes, {});
        if (masks.empty())
            masks.push_back(0);
        for (int mask : masks)
            w.pointer_event(mask, p.ipos_x, p.ipos_y);
        p.sent_mask = 0;
    }
    queued();
}

} // namespace orvel_vnc
