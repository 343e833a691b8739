#include "osc_endpoint.h"

#include "osc_message.h"
#include "platform/engine.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace osc_io_ports {

namespace {

constexpr size_t MAX_DATAGRAM = 65536;

QString source_text(const sockaddr_storage& from) {
    char host[INET6_ADDRSTRLEN] = {};
    int port = 0;
    if (from.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&from);
        inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
        port = ntohs(a->sin_port);
    } else if (from.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&from);
        inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
        port = ntohs(a->sin6_port);
    }
    return QString::fromLatin1(host) + QLatin1Char(':') + QString::number(port);
}

// liblo reports socket errors here; listen() answers them itself.
void ignore_error(int, const char*, const char*) {}

} // namespace

OscEndpoint::OscEndpoint(QObject* parent) : QObject(parent), mBuffer(MAX_DATAGRAM) {
    mClock = [timer = std::make_shared<QElapsedTimer>()] {
        if (auto* engine = platform::Engine::instance())
            return engine->now();
        if (!timer->isValid())
            timer->start();
        return double(timer->elapsed()) / 1000.0;
    };
}

OscEndpoint::~OscEndpoint() {
    delete mNotifier;
    if (mTarget)
        lo_address_free(mTarget);
    if (mServer)
        lo_server_free(mServer);
}

bool OscEndpoint::listen(int port, QString* error) {
    if (mServer)
        return true;
    const QByteArray text = port > 0 ? QByteArray::number(port) : QByteArray();
    mServer =
        lo_server_new_with_proto(port > 0 ? text.constData() : nullptr, LO_UDP, &ignore_error);
    if (!mServer) {
        if (error)
            *error = QStringLiteral("Could not listen on UDP port %1").arg(port);
        return false;
    }
    mPort = lo_server_get_port(mServer);
    mNotifier = new QSocketNotifier(lo_server_get_socket_fd(mServer), QSocketNotifier::Read);
    connect(mNotifier, &QSocketNotifier::activated, this, &OscEndpoint::read_datagrams);
    return true;
}

bool OscEndpoint::set_target(const QString& host, int port) {
    if (mTarget)
        lo_address_free(mTarget);
    mTarget = nullptr;
    mTargetHosts.clear();
    if (host.isEmpty() || port <= 0 || port > 65535)
        return false;
    // The addresses the target may send from (any of its ports).
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0)
        return false;
    for (addrinfo* a = found; a; a = a->ai_next)
        mTargetHosts.append(QHostAddress(a->ai_addr));
    ::freeaddrinfo(found);
    mTarget = lo_address_new(host.toUtf8().constData(), QByteArray::number(port).constData());
    return mTarget != nullptr;
}

bool OscEndpoint::from_target(const sockaddr_storage& from) const {
    if (mAcceptAnySource)
        return true;
    const QHostAddress source(reinterpret_cast<const sockaddr*>(&from));
    for (const QHostAddress& h : mTargetHosts)
        if (h.isEqual(source, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    return false;
}

bool OscEndpoint::send(const QString& address, const QVariant& value) {
    if (!mServer || !mTarget || !is_valid_address(address))
        return false;
    LoMessage m = make_message(value);
    if (!m)
        return false;
    return lo_send_message_from(mTarget, mServer, address.toUtf8().constData(), m.get()) >= 0;
}

void OscEndpoint::read_datagrams() {
    if (!mServer)
        return;
    const int fd = lo_server_get_socket_fd(mServer);
    QList<OscMessage> messages;
    for (int i = 0; i < MAX_READS_PER_NOTICE; ++i) {
        sockaddr_storage from{};
        socklen_t from_len = sizeof from;
        const ssize_t n = ::recvfrom(fd, mBuffer.data(), mBuffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (!from_target(from)) {
            ++mForeign;
            note(mForeignNotes, source_text(from), &OscEndpoint::foreign_noted);
            continue;
        }
        // A datagram longer than the buffer came truncated: malformed here.
        if (size_t(n) > mBuffer.size() || !decode_packet(mBuffer.data(), qsizetype(n), &messages)) {
            ++mMalformed;
            note(mNotes, source_text(from), &OscEndpoint::malformed_noted);
            continue;
        }
        for (const OscMessage& m : messages)
            emit message_received(m);
    }
}

void OscEndpoint::note(QHash<QString, SourceNote>& notes, const QString& source,
                       void (OscEndpoint::*noted)(const QString&, qint64)) {
    // Spoofed sources must not grow the table without end.
    if (notes.size() >= MAX_NOTED_SOURCES && !notes.contains(source))
        notes.clear();
    SourceNote& note = notes[source];
    ++note.pending;
    const double now = mClock();
    if (note.last >= 0 && now - note.last < MALFORMED_NOTE_PERIOD)
        return;
    note.last = now;
    const qint64 dropped = note.pending;
    note.pending = 0;
    emit(this->*noted)(source, dropped);
}

} // namespace osc_io_ports
