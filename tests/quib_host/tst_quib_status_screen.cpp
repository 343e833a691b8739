#include "quib_host/status_screen.h"

#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace quib_host;

class TstQuibStatusScreen : public QObject {
    Q_OBJECT
  private slots:
    void ring_progress_clamped_data();
    void ring_progress_clamped();
    void ring_draws_disc_and_error_circles();
    void errors_recorded_on_both_rings();
    void confirmation_asks_and_answers();
    void size_texts_data();
    void size_texts();

  private:
    // A ring drawn alone on a black square of side w.
    static QImage draw(const LoadingRing& ring, int w) {
        QImage img(w, w, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        ring.paint(p, QRectF(0, 0, w, w));
        return img;
    }
    static bool reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
};

void TstQuibStatusScreen::ring_progress_clamped_data() {
    QTest::addColumn<double>("set");
    QTest::addColumn<double>("got");
    QTest::newRow("below") << -0.5 << 0.0;
    QTest::newRow("inside") << 0.25 << 0.25;
    QTest::newRow("above") << 3.0 << 1.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
}

void TstQuibStatusScreen::ring_progress_clamped() {
    QFETCH(double, set);
    QFETCH(double, got);
    LoadingRing ring(u"r"_s, Qt::blue, nullptr);
    QSignalSpy changed(&ring, &LoadingRing::changed);
    ring.set_progress(set);
    QCOMPARE(ring.get_progress(), got);
    QCOMPARE(changed.size(), 1);
    ring.add_error();
    QCOMPARE(ring.errors(), QList<double>{got});
}

void TstQuibStatusScreen::ring_draws_disc_and_error_circles() {
    LoadingRing ring(u"r"_s, QColor(0, 0, 255), nullptr);
    ring.set_progress(0.5);
    ring.add_error();
    ring.set_progress(0.25);
    const QImage img = draw(ring, 200);
    // Disc of radius 25 in the ring's colour.
    QCOMPARE(img.pixel(100, 100), qRgb(0, 0, 255));
    QCOMPARE(img.pixel(100, 100 - 20), qRgb(0, 0, 255));
    QCOMPARE(img.pixel(100, 100 - 35), qRgb(0, 0, 0));
    // The error circle at radius 50, drawn from the top, on its four corners.
    for (const QPoint& at :
         {QPoint(100, 50), QPoint(150, 100), QPoint(100, 150), QPoint(50, 100)}) {
        bool red = false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                red |= reddish(img.pixel(at + QPoint(dx, dy)));
        QVERIFY2(red, qPrintable(u"no red near %1,%2"_s.arg(at.x()).arg(at.y())));
    }
    // One pixel wide: nothing red a few pixels off it.
    QVERIFY(!reddish(img.pixel(100, 44)));
    QVERIFY(!reddish(img.pixel(100, 56)));
    // Without errors nothing is red.
    LoadingRing clean(u"c"_s, QColor(0, 0, 255), nullptr);
    clean.set_progress(0.5);
    const QImage plain = draw(clean, 200);
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 200; x += 3)
            QVERIFY(!reddish(plain.pixel(x, y)));
}

void TstQuibStatusScreen::errors_recorded_on_both_rings() {
    StatusScreen screen;
    screen.set_quib_download_progress(1.0);
    screen.set_quib_unpacking_progress(0.5);
    screen.add_error();
    Emblem* emblem = screen.emblem();
    QCOMPARE(emblem->objectName(), u"quib_host"_s);
    QCOMPARE(emblem->download_ring()->objectName(), u"download_progress"_s);
    QCOMPARE(emblem->unpacking_ring()->objectName(), u"unpacking_progress"_s);
    QCOMPARE(emblem->download_ring()->errors(), QList<double>{1.0});
    QCOMPARE(emblem->unpacking_ring()->errors(), QList<double>{0.5});
    // Shown at the next redraw: the outer ring's error circle touches its rectangle's top.
    screen.resize(400, 600);
    screen.layout()->activate();
    const QSize size = emblem->size();
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::black);
    emblem->render(&img);
    bool red = false;
    const int side = std::min(size.width(), size.height());
    const int top = int(size.height() / 2.0 - side * 0.8 / 2);
    for (int dy = -1; dy <= 1; ++dy)
        red |= reddish(img.pixel(size.width() / 2, top + dy));
    QVERIFY(red);
    screen.reset_progress();
    QVERIFY(emblem->download_ring()->errors().isEmpty());
    QCOMPARE(emblem->unpacking_ring()->get_progress(), 0.0);
}

void TstQuibStatusScreen::confirmation_asks_and_answers() {
    StatusScreen screen;
    QVERIFY(!screen.confirmation_shown());
    screen.show_confirmation(u"10.1.2.3"_s, u"media-box"_s, 3072, 1);
    QVERIFY(screen.confirmation_shown());
    QCOMPARE(screen.confirmation_text(),
             u"Run the quib from media-box (10.1.2.3)?\n3.0 KiB, 1 file"_s);
    // Without a name of its own the address alone.
    screen.show_confirmation(u"10.1.2.3"_s, u"10.1.2.3"_s, 100, 4);
    QCOMPARE(screen.confirmation_text(), u"Run the quib from 10.1.2.3?\n100 bytes, 4 files"_s);
    QCOMPARE(screen.run_button()->text(), u"Run"_s);
    QCOMPARE(screen.dont_run_button()->text(), u"Don't run"_s);
    QSignalSpy run(&screen, &StatusScreen::run_pressed);
    QSignalSpy dont(&screen, &StatusScreen::dont_run_pressed);
    screen.dont_run_button()->click();
    screen.run_button()->click();
    QCOMPARE(run.size(), 1);
    QCOMPARE(dont.size(), 1);
    screen.hide_confirmation();
    QVERIFY(!screen.confirmation_shown());
}

void TstQuibStatusScreen::size_texts_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << qint64(1) << u"1 byte"_s;
    QTest::newRow("bytes") << qint64(1023) << u"1023 bytes"_s;
    QTest::newRow("KiB") << qint64(1536) << u"1.5 KiB"_s;
    QTest::newRow("MiB") << qint64(2 * 1024 * 1024) << u"2.0 MiB"_s;
}

void TstQuibStatusScreen::size_texts() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(size_text(bytes), text);
}

QTEST_MAIN(TstQuibStatusScreen)
#include "tst_quib_status_screen.moc"
