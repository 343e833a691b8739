#include "scancode2keysym.h"

#include "x11keysyms.h"

#include <Qt>

namespace orvel_vnc {

using namespace x11keysyms;

namespace {
constexpr int KP = Qt::KeypadModifier;

QHash<int, quint32> build_map() {
    QHash<int, quint32> m;
    const std::pair<int, quint32> named[] = {
        {Qt::Key_Escape, XK_Escape}, {Qt::Key_Tab, XK_Tab}, {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Return, XK_Return}, {Qt::Key_Enter, XK_KP_Enter}, {Qt::Key_Insert, XK_Insert},
        {Qt::Key_Delete, XK_Delete}, {Qt::Key_Pause, XK_Pause}, {Qt::Key_Print, XK_Print},
        {Qt::Key_SysReq, XK_Sys_Req}, {Qt::Key_Clear, XK_Clear}, {Qt::Key_Home, XK_Home},
        {Qt::Key_End, XK_End}, {Qt::Key_Left, XK_Left}, {Qt::Key_Up, XK_Up},
        {Qt::Key_Right, XK_Right}, {Qt::Key_Down, XK_Down}, {Qt::Key_PageUp, XK_Page_Up},
        {Qt::Key_PageDown, XK_Page_Down},
        {Qt::Key_Shift, XK_Shift_L}, {Qt::Key_Control, XK_Control_L}, {Qt::Key_Meta, XK_Meta_L},
        {Qt::Key_Alt, XK_Alt_L}, {Qt::Key_CapsLock, XK_Caps_Lock}, {Qt::Key_NumLock, XK_Num_Lock},
        {Qt::Key_ScrollLock, XK_Scroll_Lock},
        {KP | Qt::Key_Enter, XK_KP_Enter}, {KP | Qt::Key_Asterisk, XK_KP_Multiply},
        {KP | Qt::Key_Slash, XK_KP_Divide}, {KP | Qt::Key_Minus, XK_KP_Subtract},
        {KP | Qt::Key_Period, XK_period}, {KP | Qt::Key_Plus, XK_KP_Add},
        {Qt::Key_Super_L, XK_Super_L}, {Qt::Key_Super_R, XK_Super_R}, {Qt::Key_Menu, XK_Menu},
        {Qt::Key_Hyper_L, XK_Hyper_L}, {Qt::Key_Hyper_R, XK_Hyper_R}, {Qt::Key_Help, XK_Help},
        {Qt::Key_Back, XF86XK_Back}, {Qt::Key_Forward, XF86XK_Forward},
        {Qt::Key_Stop, XF86XK_Stop}, {Qt::Key_Refresh, XF86XK_Refresh},
        {Qt::Key_VolumeDown, XF86XK_AudioLowerVolume}, {Qt::Key_VolumeMute, XF86XK_AudioMute},
        {Qt::Key_VolumeUp, XF86XK_AudioRaiseVolume},
        {Qt::Key_MediaPlay, XF86XK_AudioPlay}, {Qt::Key_MediaStop, XF86XK_AudioStop},
        {Qt::Key_MediaPrevious, XF86XK_AudioPrev}, {Qt::Key_MediaNext, XF86XK_AudioNext},
        {Qt::Key_MediaRecord, XF86XK_AudioRecord},
        {Qt::Key_HomePage, XF86XK_HomePage}, {Qt::Key_Favorites, XF86XK_Favorites},
        {Qt::Key_Search, XF86XK_Search}, {Qt::Key_Standby, XF86XK_Standby},
        {Qt::Key_OpenUrl, XF86XK_OpenURL},
        {Qt::Key_LaunchMail, XF86XK_Mail}, {Qt::Key_LaunchMedia, XF86XK_AudioMedia},
    };
    for (const auto& [key, sym] : named)
        m.insert(key, sym);
    for (int i = 0; i < 16; ++i)
        m.insert(Qt::Key_F1 + i, XK_F1 + quint32(i));
    for (int i = 0; i < 10; ++i) {
        m.insert(KP | (Qt::Key_0 + i), XK_KP_0 + quint32(i));
        m.insert(Qt::Key_Launch0 + i, XF86XK_Launch0 + quint32(i));
    }
    for (int i = 0; i < 6; ++i)
        m.insert(Qt::Key_LaunchA + i, XF86XK_LaunchA + quint32(i));
    // Printable ASCII keys are their own keysyms; Qt reports letters as capitals.
    for (int c = 0x20; c <= 0x7e; ++c)
        if (c < 'a' || c > 'z')
            m.insert(c, quint32(c));
    // ISO 8859-1 keys: no-break space to the capitals, multiply, sharp s,
    // division and y diaeresis (Qt has no keys for the other small letters).
    for (int c = 0xa0; c <= 0xdf; ++c)
        m.insert(c, quint32(c));
    m.insert(Qt::Key_division, 0xf7);
    m.insert(Qt::Key_ydiaeresis, XK_ydiaeresis);
    return m;
}
} // namespace

const QHash<int, quint32>& scancode2keysym() {
    static const QHash<int, quint32> map = build_map();
    return map;
}

std::optional<quint32> keysym_for_key(int key, int modifiers) {
    const auto& m = scancode2keysym();
    if (modifiers & KP) {
        auto it = m.constFind(KP | key);
        if (it != m.constEnd())
            return *it;
    }
    auto it = m.constFind(key);
    if (it != m.constEnd())
        return *it;
    return std::nullopt;
}

} // namespace orvel_vnc
