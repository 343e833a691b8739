#include "quib_host/service_request.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quib_host;

class TstServiceRequest : public QObject {
    Q_OBJECT
  private slots:
    void both_forms();
    void refused_data();
    void refused();
};

void TstServiceRequest::both_forms() {
    const ServiceRequest r{22000, 22001, u"default"_s};
    const QByteArray text = service_request_text(r.tcp_port, r.udp_port, r.service);
    QCOMPARE(text, "#service_request 22000 22001 default\0"_ba);
    QCOMPARE(text.size(), 37);
    const QByteArray binary = service_request_binary(r.tcp_port, r.udp_port, r.service);
    QCOMPARE(binary.size(), 32);
    QCOMPARE(binary.left(6), "\x00\x02\x55\xf0\x55\xf1"_ba);
    QCOMPARE(binary.mid(6, 10), QByteArray(10, '\0'));
    QCOMPARE(binary.mid(16), "default"_ba + QByteArray(9, '\0'));
    QCOMPARE(parse_service_request(text), std::optional(r));
    QCOMPARE(parse_service_request(binary), std::optional(r));
    // A 16-byte name fills its field; a longer one is cut there.
    const ServiceRequest wide{1, 65535, QString(20, u'n')};
    const auto back =
        parse_service_request(service_request_binary(wide.tcp_port, wide.udp_port, wide.service));
    QVERIFY(back);
    QCOMPARE(back->service, QString(16, u'n'));
    QCOMPARE(back->udp_port, quint16(65535));
}

void TstServiceRequest::refused_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other text") << "#service_info_request\0"_ba;
    QTest::newRow("three words") << "#service_request 22000 22001\0"_ba;
    QTest::newRow("port not a number") << "#service_request 22x00 22001 default"_ba;
    QTest::newRow("port too large") << "#service_request 70000 22001 default"_ba;
    QTest::newRow("signed port") << "#service_request +2200 22001 default"_ba;
    QTest::newRow("tcp port zero") << "#service_request 0 22001 default"_ba;
    QTest::newRow("binary, other kind") << "\x00\x01"_ba + QByteArray(30, '\0');
    QTest::newRow("binary, short") << "\x00\x02\x55\xf0"_ba;
    QTest::newRow("binary, tcp port zero") << "\x00\x02\x00\x00\x55\xf1"_ba + QByteArray(26, '\0');
}

void TstServiceRequest::refused() {
    QFETCH(QByteArray, datagram);
    QVERIFY(!parse_service_request(datagram));
}

QTEST_GUILESS_MAIN(TstServiceRequest)
#include "tst_service_request.moc"
