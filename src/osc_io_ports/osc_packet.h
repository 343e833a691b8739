#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace osc_io_ports {

// One message of a datagram: its address, its type tags (without the ',') and
// its value (the one argument, a list of several, or null for none; a MIDI
// argument is its four bytes).
struct OscMessage {
    QString address;
    QString types;
    QVariant value;
};

// Bundles nest at most this deep; deeper ones make the packet malformed.
constexpr int MAX_BUNDLE_DEPTH = 8;

// The messages of one datagram in order, bundles unpacked. False (and `out`
// left empty) when any part of it is malformed: a packet is taken whole or not
// at all.
bool decode_packet(const char* data, qsizetype size, QList<OscMessage>* out);

// The type tags `value` is sent with: T/F for a bool, i (h beyond 32 bits) for
// an integer, f for a number, s for a text, b for bytes, N for null; a list as
// several arguments (a list inside it as its text). Empty for an invalid value.
QString type_tags_for(const QVariant& value);

// A message datagram for `address` (it must start with '/') carrying `value`
// as type_tags_for gives; empty when the address or value cannot be sent.
QByteArray encode_message(const QString& address, const QVariant& value);

// True when `address` is a plain OSC address a message can be sent to: starts
// with '/', holds no space, '#', ',' or pattern characters.
bool is_valid_address(const QString& address);

} // namespace osc_io_ports
