#pragma once

#include <QtGlobal>

// The X11 keysyms the connection uses (values of the X keysym standard).
namespace orvel_vnc::x11keysyms {

constexpr quint32 XK_BackSpace = 0xff08, XK_Tab = 0xff09, XK_Clear = 0xff0b, XK_Return = 0xff0d;
constexpr quint32 XK_Pause = 0xff13, XK_Scroll_Lock = 0xff14, XK_Sys_Req = 0xff15;
constexpr quint32 XK_Escape = 0xff1b, XK_Delete = 0xffff;
constexpr quint32 XK_Home = 0xff50, XK_Left = 0xff51, XK_Up = 0xff52, XK_Right = 0xff53;
constexpr quint32 XK_Down = 0xff54, XK_Page_Up = 0xff55, XK_Page_Down = 0xff56, XK_End = 0xff57;
constexpr quint32 XK_Print = 0xff61, XK_Insert = 0xff63, XK_Menu = 0xff67, XK_Help = 0xff6a;
constexpr quint32 XK_Num_Lock = 0xff7f, XK_KP_Enter = 0xff8d;
constexpr quint32 XK_KP_Multiply = 0xffaa, XK_KP_Add = 0xffab, XK_KP_Subtract = 0xffad;
constexpr quint32 XK_KP_Divide = 0xffaf, XK_KP_0 = 0xffb0; // XK_KP_0 + n is KP_n
constexpr quint32 XK_F1 = 0xffbe;                          // XK_F1 + n - 1 is Fn
constexpr quint32 XK_Shift_L = 0xffe1, XK_Control_L = 0xffe3, XK_Caps_Lock = 0xffe5;
constexpr quint32 XK_Meta_L = 0xffe7, XK_Alt_L = 0xffe9;
constexpr quint32 XK_Super_L = 0xffeb, XK_Super_R = 0xffec, XK_Hyper_L = 0xffed,
                  XK_Hyper_R = 0xffee;
constexpr quint32 XK_period = 0x2e, XK_ydiaeresis = 0xff;

constexpr quint32 XF86XK_Standby = 0x1008ff10, XF86XK_AudioLowerVolume = 0x1008ff11;
constexpr quint32 XF86XK_AudioMute = 0x1008ff12, XF86XK_AudioRaiseVolume = 0x1008ff13;
constexpr quint32 XF86XK_AudioPlay = 0x1008ff14, XF86XK_AudioStop = 0x1008ff15;
constexpr quint32 XF86XK_AudioPrev = 0x1008ff16, XF86XK_AudioNext = 0x1008ff17;
constexpr quint32 XF86XK_HomePage = 0x1008ff18, XF86XK_Mail = 0x1008ff19;
constexpr quint32 XF86XK_Search = 0x1008ff1b, XF86XK_AudioRecord = 0x1008ff1c;
constexpr quint32 XF86XK_Back = 0x1008ff26, XF86XK_Forward = 0x1008ff27;
constexpr quint32 XF86XK_Stop = 0x1008ff28, XF86XK_Refresh = 0x1008ff29;
constexpr quint32 XF86XK_Favorites = 0x1008ff30, XF86XK_AudioMedia = 0x1008ff32;
constexpr quint32 XF86XK_OpenURL = 0x1008ff38;
constexpr quint32 XF86XK_Launch0 = 0x1008ff40; // + n for Launch0..Launch9
constexpr quint32 XF86XK_LaunchA = 0x1008ff4a; // + n for LaunchA..LaunchF

// Characters outside ISO 8859-1: 0x01000000 plus the code point.
constexpr quint32 UNICODE_KEYSYM_BASE = 0x01000000;
// The keysym of a printable character: its code up to ISO 8859-1 and for the
// currency signs U+20A0..U+20AC (EcuSign..EuroSign, whose keysyms are their
// code points), else the Unicode keysym.
constexpr quint32 char_keysym(quint32 c) {
    return c <= 0xff || (c >= 0x20a0 && c <= 0x20ac) ? c : UNICODE_KEYSYM_BASE + c;
}

} // namespace orvel_vnc::x11keysyms
