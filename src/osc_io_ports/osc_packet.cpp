#include "osc_packet.h"

#include "osc_message.h"

#include <lo/lo.h>

#include <cstring>

namespace osc_io_ports {

namespace {

const char BUNDLE_TAG[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};
constexpr qsizetype BUNDLE_HEADER = 16; // tag and time tag

quint32 read_be32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// liblo's arguments are only 4-byte aligned: read them by copying.
template <class T> T read_arg(const lo_arg* a) {
    T v;
    std::memcpy(&v, a, sizeof v);
    return v;
}

QVariant arg_value(char type, const lo_arg* a) {
    switch (type) {
    case LO_INT32:
        return read_arg<int32_t>(a);
    case LO_INT64:
        return qlonglong(read_arg<int64_t>(a));
    case LO_FLOAT:
        return double(read_arg<float>(a));
    case LO_DOUBLE:
        return read_arg<double>(a);
    case LO_STRING:
    case LO_SYMBOL:
        return QString::fromUtf8(reinterpret_cast<const char*>(a));
    case LO_CHAR:
        return QString(QChar(char16_t(read_arg<int32_t>(a) & 0xff)));
    case LO_TRUE:
    case LO_INFINITUM:
        return true;
    case LO_FALSE:
        return false;
    case LO_BLOB: {
        auto b = reinterpret_cast<lo_blob>(const_cast<lo_arg*>(a));
        return QByteArray(static_cast<const char*>(lo_blob_dataptr(b)),
                          qsizetype(lo_blob_datasize(b)));
    }
    case LO_MIDI: // port id, status, data 1, data 2
        return QByteArray(reinterpret_cast<const char*>(a), 4);
    case LO_TIMETAG: {
        const auto t = read_arg<lo_timetag>(a);
        return (qulonglong(t.sec) << 32) | t.frac;
    }
    default: // LO_NIL
        return {};
    }
}

bool decode_message(const char* data, qsizetype size, QList<OscMessage>* out) {
    int result = 0;
    // liblo checks the whole message (strings ended and padded, arguments
    // within the size) before it hands one back.
    LoMessage m(lo_message_deserialise(const_cast<char*>(data), size_t(size), &result));
    if (!m || result != 0)
        return false;
    OscMessage msg;
    msg.address = QString::fromUtf8(data, qsizetype(strnlen(data, size_t(size))));
    if (!msg.address.startsWith(QLatin1Char('/')))
        return false;
    const char* types = lo_message_get_types(m.get());
    const int argc = lo_message_get_argc(m.get());
    lo_arg** argv = lo_message_get_argv(m.get());
    msg.types = QString::fromLatin1(types ? types : "");
    if (argc == 1) {
        msg.value = arg_value(types[0], argv[0]);
    } else if (argc > 1) {
        QVariantList list;
        list.reserve(argc);
        for (int i = 0; i < argc; ++i)
            list.append(arg_value(types[i], argv[i]));
        msg.value = list;
    }
    out->append(msg);
    return true;
}

bool decode_element(const char* data, qsizetype size, int depth, QList<OscMessage>* out) {
    if (size <= 0 || size % 4 != 0)
        return false;
    if (data[0] == '/')
        return decode_message(data, size, out);
    if (size < BUNDLE_HEADER || std::memcmp(data, BUNDLE_TAG, sizeof BUNDLE_TAG) != 0)
        return false;
    if (depth >= MAX_BUNDLE_DEPTH)
        return false;
    qsizetype at = BUNDLE_HEADER;
    while (at < size) {
        if (size - at < 4)
            return false;
        const quint32 len = read_be32(data + at);
        at += 4;
        if (len == 0 || len > quint32(size - at))
            return false;
        if (!decode_element(data + at, qsizetype(len), depth + 1, out))
            return false;
        at += qsizetype(len);
    }
    return true;
}

bool add_arg(lo_message m, const QVariant& v, bool nested) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return (v.toBool() ? lo_message_add_true(m) : lo_message_add_false(m)) == 0;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        return lo_message_add_int32(m, v.toInt()) == 0;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qlonglong n = v.toLongLong();
        if (n >= INT32_MIN && n <= INT32_MAX)
            return lo_message_add_int32(m, int32_t(n)) == 0;
        return lo_message_add_int64(m, n) == 0;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return lo_message_add_float(m, v.toFloat()) == 0;
    case QMetaType::QString:
        return lo_message_add_string(m, v.toString().toUtf8().constData()) == 0;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        lo_blob b = lo_blob_new(int32_t(bytes.size()), bytes.constData());
        const int r = b ? lo_message_add_blob(m, b) : -1;
        if (b)
            lo_blob_free(b);
        return r == 0;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        if (nested)
            return lo_message_add_string(m, v.toString().toUtf8().constData()) == 0;
        for (const QVariant& item : v.toList())
            if (!add_arg(m, item, true))
                return false;
        return true;
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return lo_message_add_nil(m) == 0;
    default:
        if (v.canConvert<double>() && v.typeId() != QMetaType::QVariantMap)
            return lo_message_add_float(m, v.toFloat()) == 0;
        return false;
    }
}

} // namespace

bool decode_packet(const char* data, qsizetype size, QList<OscMessage>* out) {
    out->clear();
    if (!decode_element(data, size, 0, out)) {
        out->clear();
        return false;
    }
    return true;
}

bool is_valid_address(const QString& address) {
    if (!address.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : address)
        if (c.unicode() <= ' ' || QStringView(u"#,*?[]{}").contains(c))
            return false;
    return true;
}

LoMessage make_message(const QVariant& value) {
    LoMessage m(lo_message_new());
    if (!m)
        return m;
    if (!value.isNull() && !add_arg(m.get(), value, false))
        m.reset();
    return m;
}

QString type_tags_for(const QVariant& value) {
    LoMessage m = make_message(value);
    if (!m)
        return {};
    const char* types = lo_message_get_types(m.get());
    return QString::fromLatin1(types ? types : "");
}

QByteArray encode_message(const QString& address, const QVariant& value) {
    if (!is_valid_address(address))
        return {};
    LoMessage m = make_message(value);
    if (!m)
        return {};
    const QByteArray path = address.toUtf8();
    const size_t length = lo_message_length(m.get(), path.constData());
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    size_t size = length;
    if (!lo_message_serialise(m.get(), path.constData(), out.data(), &size) || size != length)
        return {};
    return out;
}

} // namespace osc_io_ports
