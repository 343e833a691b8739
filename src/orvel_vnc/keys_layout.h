#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace orvel_vnc {

// One step of a key of the keys bar: a keysym sent down or up.
struct KeyStep {
    quint32 keysym;
    bool down;
    bool operator==(const KeyStep&) const = default;
};

// A key of the keys bar: a sticky modifier, or the steps it sends.
struct KeyDef {
    QString label;
    quint32 modifier = 0; // non-zero: a sticky modifier of this keysym
    QList<KeyStep> steps;
};

// The keys bar's layout: the built-in one, or the user's file
// etc/vnc_keys.json below the user data directory:
//   {"version": 0, "keys": [
//     {"label": "Esc", "press": ["0xff1b"]},           a key, or a chord: down in
//     {"label": "Ctrl", "modifier": "0xffe3"},          order, up in reverse
//     {"label": "hi", "steps": [{"down": 104}, {"up": 104},
//                               {"down": "0x69"}, {"up": "0x69"}]}]}
// Keysyms are numbers or "0x" hex texts. A key that names no keysym, or a
// macro whose steps leave a key down, is left out; a file without any usable
// key, or that is not such a document, gives the built-in layout (a broken
// file is copied aside and the reason told).
class KeysLayout {
  public:
    static QList<KeyDef> built_in();
    static QString default_path();
    // The keys of a layout document; `problem` tells of keys left out.
    static QList<KeyDef> parse(const QJsonObject& document, QString* problem = nullptr);
    // The user's layout, or the built-in one.
    static QList<KeyDef> load(const QString& path, QString* problem = nullptr);
};

} // namespace orvel_vnc
