#include "vjoyctrl/update_packet.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace vjoyctrl;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

JoystickState with_buttons(std::initializer_list<int> indices) {
    JoystickState s;
    for (int i : indices)
        s.buttons[i] = true;
    return s;
}

JoystickState first_n_buttons(int n) {
    JoystickState s;
    for (int i = 0; i < n; ++i)
        s.buttons[i] = true;
    return s;
}

} // namespace

Q_DECLARE_METATYPE(vjoyctrl::JoystickState)

class TstUpdatePacket : public QObject {
    Q_OBJECT
private slots:
    void scale_and_encode_axis_data();
    void scale_and_encode_axis();
    void axis_segment_data();
    void axis_segment();
    void button_segment_data();
    void button_segment();
    void packet_data();
    void packet();
    void builder_reads_controllers_in_position_order();
};

void TstUpdatePacket::scale_and_encode_axis_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("scaled");
    QTest::addColumn<int>("byte");
    QTest::newRow("one") << 1.0 << 127 << 0x7F;
    QTest::newRow("minus one") << -1.0 << -127 << 0xFF;
    QTest::newRow("half") << 0.5 << 63 << 0x3F;
    QTest::newRow("minus half") << -0.5 << -63 << 0xBF;
    QTest::newRow("below one step") << 0.005 << 0 << 0x00;
    QTest::newRow("0.007 truncates") << 0.007 << 0 << 0x00;
    QTest::newRow("negative below one step") << -0.0078 << 0 << 0x00;
    QTest::newRow("exactly one step") << 1.0 / 127.0 << 1 << 0x01;
    QTest::newRow("3.0 clamps") << 3.0 << 127 << 0x7F;
    QTest::newRow("-2.5 clamps") << -2.5 << -127 << 0xFF;
    QTest::newRow("infinity clamps") << std::numeric_limits<double>::infinity() << 127 << 0x7F;
    QTest::newRow("NaN is zero") << std::nan("") << 0 << 0x00;
}

void TstUpdatePacket::scale_and_encode_axis() {
    QFETCH(double, value);
    QFETCH(int, scaled);
    QFETCH(int, byte);
    QCOMPARE(packet::scale_axis(value), scaled);
    QCOMPARE(quint8(packet::encode_int7(scaled)), quint8(byte));
}

void TstUpdatePacket::axis_segment_data() {
    QTest::addColumn<JoystickState>("state");
    QTest::addColumn<QByteArray>("bytes");
    JoystickState s;
    QTest::newRow("all zero") << s << hex("00");
    s.axes[0] = 1.0;
    s.axes[1] = -0.5;
    QTest::newRow("x and y") << s << hex("037FBF");
    JoystickState last;
    last.axes[7] = 0.25;
    last.axes[3] = -3.0;
    QTest::newRow("bit order, x rot and slider2") << last << hex("88FF1F");
    JoystickState all;
    all.axes.fill(-1.0);
    QTest::newRow("all eight") << all << hex("FFFFFFFFFFFFFFFFFF");
}

void TstUpdatePacket::axis_segment() {
    QFETCH(JoystickState, state);
    QFETCH(QByteArray, bytes);
    QCOMPARE(packet::create_axis_segment(state).toHex(' '), bytes.toHex(' '));
}

void TstUpdatePacket::button_segment_data() {
    QTest::addColumn<JoystickState>("state");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("none") << JoystickState() << hex("0000FF");
    QTest::newRow("index 0") << with_buttons({0}) << hex("000000FF");
    QTest::newRow("index 127 ascending") << with_buttons({127, 3}) << hex("0000037FFF");
    QTest::newRow("15 pressed: list") << first_n_buttons(15)
                                      << hex("0000000102030405060708090A0B0C0D0EFF");
    QTest::newRow("16 pressed: bitmap") << first_n_buttons(16) << hex("0003FFFF");
    JoystickState spread = first_n_buttons(15);
    spread.buttons[127] = true;
    QTest::newRow("16 pressed over three groups") << spread << hex("8003FF7F80");
    JoystickState all;
    all.buttons.fill(true);
    QTest::newRow("all 128") << all << hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
}

void TstUpdatePacket::button_segment() {
    QFETCH(JoystickState, state);
    QFETCH(QByteArray, bytes);
    QCOMPARE(packet::create_button_segment(state).toHex(' '), bytes.toHex(' '));
}

void TstUpdatePacket::packet_data() {
    QTest::addColumn<int>("client_id");
    QTest::addColumn<QList<JoystickState>>("states");
    QTest::addColumn<QByteArray>("bytes");

    const QList<JoystickState> idle(16);
    QTest::newRow("all idle: no mask") << 7 << idle << hex("0A0007");
    QTest::newRow("no controllers") << 0x1234 << QList<JoystickState>() << hex("0A1234");

    QList<JoystickState> example = idle;
    example[0].axes[0] = 1.0;
    example[0].axes[1] = -0.5;
    example[0].buttons[0] = true;
    QTest::newRow("worked example") << 7 << example << hex("0A0007" "0001" "037FBF" "000000FF");

    QList<JoystickState> only_button = idle;
    only_button[1].buttons[4] = true;
    QTest::newRow("button only: axis mask 00") << 65535 << only_button << hex("0AFFFF" "0002" "00" "000004FF");

    QList<JoystickState> only_axis = idle;
    only_axis[2].axes[6] = 0.5;
    QTest::newRow("axis only ends with 0000FF") << 1 << only_axis << hex("0A0001" "0004" "403F" "0000FF");

    QList<JoystickState> last = idle;
    last[15].axes[2] = -1.0;
    QTest::newRow("controller 16 alone") << 2 << last << hex("0A0002" "8000" "04FF" "0000FF");

    QList<JoystickState> tiny = idle;
    tiny[0].axes[0] = 0.007;
    QTest::newRow("sub-step axis is idle") << 2 << tiny << hex("0A0002");

    QList<JoystickState> two = idle;
    two[0].buttons[1] = true;
    two[3].axes[0] = 0.5;
    QTest::newRow("two controllers in position order")
        << 3 << two << hex("0A0003" "0009" "00000001FF" "013F0000FF");

    QList<JoystickState> full = idle;
    for (auto& s : full) {
        s.axes.fill(1.0);
        s.buttons.fill(true);
    }
    QByteArray full_bytes = hex("0A0009FFFF");
    for (int i = 0; i < 16; ++i)
        full_bytes += hex("FF7F7F7F7F7F7F7F7F") + QByteArray(18, char(0xFF));
    QTest::newRow("largest packet") << 9 << full << full_bytes;
}

void TstUpdatePacket::packet() {
    QFETCH(int, client_id);
    QFETCH(QList<JoystickState>, states);
    QFETCH(QByteArray, bytes);
    QList<const JoystickState*> ptrs;
    for (const JoystickState& s : states)
        ptrs.append(&s);
    const QByteArray out = packet::create_packet(client_id, ptrs);
    QCOMPARE(out.toHex(' '), bytes.toHex(' '));
    QVERIFY(out.size() <= 3 + 2 + 16 * (9 + 18));
}

void TstUpdatePacket::builder_reads_controllers_in_position_order() {
    // Null entries (and entries past 16) count as idle.
    JoystickState a;
    a.buttons[2] = true;
    QList<const JoystickState*> ptrs(17, nullptr);
    ptrs[5] = &a;
    ptrs[16] = &a;
    QCOMPARE(packet::create_packet(1, ptrs).toHex(' '), hex("0A0001" "0020" "00000002FF").toHex(' '));
}

QTEST_GUILESS_MAIN(TstUpdatePacket)
#include "tst_update_packet.moc"
