#include "connection.h"

#include "platform/engine.h"
#include "rfb_messages.h"

namespace orvel_vnc {

namespace {
// The number formed by the decimal digits of a text (other characters ignored).
qint64 digits_value(const QString& part) {
    qint64 v = 0;
    for (QChar c : part)
        if (c.isDigit() && c.unicode() < 0x80)
            v = v * 10 + (c.unicode() - '0');
    return v;
}

QString latin1(const char* data, qint64 n) { return QString::fromLatin1(data, n); }
} // namespace

Connection::Step Connection::step_protocol_version() {
    if (mRecv.size() < 12)
        return Step::Wait;
    const QString text = latin1(mRecv.data(), 12);
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 2 || words[0] != QLatin1String("RFB"))
        return fail();
    const QStringList parts = words[1].split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return fail();
    const qint64 major = digits_value(parts[0]);
    const qint64 minor = digits_value(parts[1]);
    if (major != 3 || minor > 8)
        return fail();
    QByteArray answer;
    if (minor == 8) {
        mProtocolVersion = PROTOCOL_VERSION_3_8;
        answer = QByteArrayLiteral("RFB 003.008\n");
    } else if (minor == 7) {
        mProtocolVersion = PROTOCOL_VERSION_3_7;
        answer = QByteArrayLiteral("RFB 003.007\n");
    } else {
        mProtocolVersion = PROTOCOL_VERSION_3_3;
        answer = QByteArrayLiteral("RFB 003.003\n");
    }
    mRecv.consume(12);
    log_debug(QStringLiteral("Protocol version %1").arg(QString::fromLatin1(answer.mid(4, 7))));
    send_data(answer);
    set_state(CS_RECEIVE_SECURITY_MSG);
    return Step::Consumed;
}

Connection::Step Connection::step_security() {
    const QString reason_too_long = QStringLiteral("Security failure reason too long");
    if (mProtocolVersion == PROTOCOL_VERSION_3_3) {
        if (mRecv.size() < 4)
            return Step::Wait;
        const quint32 type = mRecv.u32(0);
        if (type == rfb::SECURITY_INVALID) {
            Step r;
            const qint64 len = counted_text(4, mLimits.max_name, reason_too_long, r);
            if (len < 0)
                return r;
            return fail_with_reason(latin1(mRecv.data() + 8, len));
        }
        if (type == rfb::SECURITY_NONE) {
            mRecv.consume(4);
            send_data(rfb::client_init());
            set_state(CS_RECEIVE_SERVER_INIT_MSG);
            return Step::Consumed;
        }
        if (type == rfb::SECURITY_VNC_AUTH) {
            mRecv.consume(4);
            set_state(mPassword ? CS_RECEIVE_VNC_AUTH_CHALLENGE : CS_WAITING_FOR_PASSWORD);
            return Step::Consumed;
        }
        return fail(QStringLiteral("No supported security type available"));
    }

    const qint64 n = mRecv.at(0);
    if (n == 0) {
        Step r;
        const qint64 len = counted_text(1, mLimits.max_name, reason_too_long, r);
        if (len < 0)
            return r;
        return fail_with_reason(latin1(mRecv.data() + 5, len));
    }
    if (mRecv.size() < 1 + n)
        return Step::Wait;
    bool none = false, vnc_auth = false;
    for (qint64 i = 1; i <= n; ++i) {
        none |= mRecv.at(i) == rfb::SECURITY_NONE;
        vnc_auth |= mRecv.at(i) == rfb::SECURITY_VNC_AUTH;
    }
    if (!none && !vnc_auth)
        return fail(QStringLiteral("No supported security type available"));
    mRecv.consume(1 + n);
    const Epoch e = epoch();
    send_data(QByteArray(1, char(none ? rfb::SECURITY_NONE : rfb::SECURITY_VNC_AUTH)));
    if (e.changed())
        return Step::Consumed;
    if (!none) {
        set_state(mPassword ? CS_RECEIVE_VNC_AUTH_CHALLENGE : CS_WAITING_FOR_PASSWORD);
    } else if (mProtocolVersion == PROTOCOL_VERSION_3_8) {
        set_state(CS_RECEIVE_SECURITY_RESULT_MSG);
    } else {
        send_data(rfb::client_init());
        set_state(CS_RECEIVE_SERVER_INIT_MSG);
    }
    return Step::Consumed;
}

Connection::Step Connection::step_vnc_auth_challenge() {
    if (mRecv.size() < 16)
        return Step::Wait;
    const QByteArray challenge(mRecv.data(), 16);
    QByteArray key(8, '\0');
    const QString password = mPassword.value_or(QString());
    for (int i = 0; i < 8 && i < password.size(); ++i)
        key[i] = char(password[i].unicode() & 0xff);
    const QByteArray response = mUtil.des_encrypt(challenge, key);
    key.fill('\0');
    mRecv.consume(16);
    send_data(response);
    set_state(CS_RECEIVE_SECURITY_RESULT_MSG);
    return Step::Consumed;
}

Connection::Step Connection::step_security_result() {
    if (mRecv.size() < 4)
        return Step::Wait;
    if (mRecv.u32(0) == 0) {
        mRecv.consume(4);
        send_data(rfb::client_init());
        set_state(CS_RECEIVE_SERVER_INIT_MSG);
        return Step::Consumed;
    }
    if (mProtocolVersion != PROTOCOL_VERSION_3_8)
        return fail(QStringLiteral("Authentication failed"));
    Step r;
    const qint64 len =
        counted_text(4, mLimits.max_name, QStringLiteral("Security result reason too long"), r);
    if (len < 0)
        return r;
    return fail_with_reason(latin1(mRecv.data() + 8, len));
}

Connection::Step Connection::step_server_init() {
    if (mRecv.size() < 24)
        return Step::Wait;
    const int width = mRecv.u16(0);
    const int height = mRecv.u16(2);
    // Refused before anything is allocated or waited for.
    if (width > mLimits.max_desktop_side || height > mLimits.max_desktop_side)
        return fail(QStringLiteral("Desktop size too large: %1x%2").arg(width).arg(height));
    Step r;
    const qint64 len =
        counted_text(20, mLimits.max_name, QStringLiteral("Desktop name too long"), r);
    if (len < 0)
        return r;
    mDesktopSize = QSize(width, height);
    mNaturalPixelFormat = RFBPixelFormat::from_bytes(mRecv.data() + 4);
    mDesktopName = latin1(mRecv.data() + 24, len);
    mDesktopFb->set_pixel_format(mPixelFormat);
    mCursorFb->set_pixel_format(mPixelFormat);
    if (!mDesktopFb->set_size(mDesktopSize))
        return fail(QStringLiteral("Failed to allocate the desktop framebuffer"));
    mRecv.consume(24 + len);
    const RFBPixelFormat& f = mNaturalPixelFormat;
    log_debug(QStringLiteral("Desktop %1x%2, server pixel format: %3 bpp, depth %4, "
                             "big-endian %5, true colour %6")
                  .arg(width)
                  .arg(height)
                  .arg(f.get_bits_per_pixel())
                  .arg(f.get_depth())
                  .arg(f.get_big_endian_flag())
                  .arg(f.get_true_color_flag()));

    const Epoch e = epoch();
    set_state(CS_RECEIVE_SERVER_MESSAGES);
    if (e.changed() || mState != CS_RECEIVE_SERVER_MESSAGES)
        return Step::Consumed;
    emit connection_established();
    if (e.changed() || mState == CS_ERROR)
        return Step::Consumed;
    mPointerTimer->start();
    send_data(rfb::set_encodings());
    send_data(rfb::set_pixel_format(mPixelFormat));
    send_data(rfb::fb_update_request(false, 0, 0, width, height));
    return Step::Consumed;
}

} // namespace orvel_vnc
