#include "virtual_gamepads/multipad/polygon_util.h"

#include <QTest>
#include <cmath>

using virtual_gamepads::PolygonUtil;

Q_DECLARE_METATYPE(QList<QPointF>)

namespace {

QList<QPointF> round2(const QList<QPointF>& in) {
    QList<QPointF> out;
    for (const QPointF& p : in)
        out.append({std::round(p.x() * 100) / 100, std::round(p.y() * 100) / 100});
    return out;
}

// Distance from p to the line through a and b.
qreal line_distance(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    return std::abs(d.x() * (a.y() - p.y()) - d.y() * (a.x() - p.x())) / std::hypot(d.x(), d.y());
}

} // namespace

class TestPolygonUtil : public QObject {
    Q_OBJECT
  private slots:
    void shrink_data();
    void shrink();
    void triangle_points_on_bisectors();
    void ccw_rectangle_grows_with_round_corners();
    void degenerate_data();
    void degenerate();
    void input_unchanged();
};

void TestPolygonUtil::shrink_data() {
    QTest::addColumn<QList<QPointF>>("vertices");
    QTest::addColumn<double>("padding");
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::newRow("rectangle") << QList<QPointF>{{5, 5}, {95, 5}, {95, 95}, {5, 95}} << 5.0
                               << QList<QPointF>{{10, 10}, {90, 10}, {90, 90}, {10, 90}};
    QTest::newRow("rectangle, no padding")
        << QList<QPointF>{{5, 5}, {95, 5}, {95, 95}, {5, 95}} << 0.0
        << QList<QPointF>{{5, 5}, {95, 5}, {95, 95}, {5, 95}};
    QTest::newRow("L-shape, arc at the reflex corner")
        << QList<QPointF>{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}} << 2.0
        << QList<QPointF>{{2, 2},       {18, 2},      {18, 8}, {10, 8}, {9.38, 8.10}, {8.82, 8.38},
                          {8.38, 8.82}, {8.10, 9.38}, {8, 10}, {8, 18}, {2, 18}};
}

void TestPolygonUtil::shrink() {
    QFETCH(QList<QPointF>, vertices);
    QFETCH(double, padding);
    QFETCH(QList<QPointF>, expected);
    const QList<QPointF> got = round2(PolygonUtil::shrink_polygon(vertices, padding));
    QCOMPARE(got, expected);
}

void TestPolygonUtil::triangle_points_on_bisectors() {
    const QList<QList<QPointF>> triangles{
        {{5, 95}, {5, 5}, {95, 95}}, {{195, 5}, {195, 95}, {5, 5}}, {{5, 95}, {5, 5}, {195, 95}}};
    for (const QList<QPointF>& t : triangles) {
        const QList<QPointF> out = PolygonUtil::shrink_polygon(t, 5);
        QCOMPARE(out.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QPointF v = t[i], prev = t[(i + 2) % 3], next = t[(i + 1) % 3];
            QVERIFY(std::abs(line_distance(out[i], prev, v) - 5) < 1e-9);
            QVERIFY(std::abs(line_distance(out[i], v, next) - 5) < 1e-9);
        }
    }
}

void TestPolygonUtil::ccw_rectangle_grows_with_round_corners() {
    const QList<QPointF> out = PolygonUtil::shrink_polygon({{5, 5}, {5, 95}, {95, 95}, {95, 5}}, 5);
    QCOMPARE(out.size(), 24);
    QCOMPARE(round2(out.mid(0, 2)), (QList<QPointF>{{5, 0}, {3.45, 0.24}}));
    const QList<QPointF> corners{{5, 5}, {5, 95}, {95, 95}, {95, 5}};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 6; ++k) {
            const QPointF p = out[c * 6 + k];
            QVERIFY2(std::abs(std::hypot(p.x() - corners[c].x(), p.y() - corners[c].y()) - 5) <
                         1e-9,
                     qPrintable(QStringLiteral("corner %1 point %2").arg(c).arg(k)));
            // Outside the rectangle or on its moved sides.
            QVERIFY(p.x() <= 5 + 1e-9 || p.x() >= 95 - 1e-9 || p.y() <= 5 + 1e-9 ||
                    p.y() >= 95 - 1e-9);
        }
}

void TestPolygonUtil::degenerate_data() {
    QTest::addColumn<QList<QPointF>>("vertices");
    QTest::addColumn<double>("padding");
    QTest::newRow("two points") << QList<QPointF>{{0, 0}, {10, 0}} << 5.0;
    QTest::newRow("no points") << QList<QPointF>{} << 5.0;
    QTest::newRow("zero-length edge") << QList<QPointF>{{0, 0}, {10, 0}, {10, 0}, {0, 10}} << 2.0;
    QTest::newRow("all points the same") << QList<QPointF>{{3, 3}, {3, 3}, {3, 3}} << 1.0;
    QTest::newRow("padding larger than the rectangle takes")
        << QList<QPointF>{{0, 0}, {8, 0}, {8, 8}, {0, 8}} << 5.0;
    QTest::newRow("padding larger than the triangle takes")
        << QList<QPointF>{{5, 15}, {5, 5}, {15, 15}} << 5.0;
    QTest::newRow("padding larger than a thin strip takes")
        << QList<QPointF>{{0, 0}, {200, 0}, {200, 6}, {0, 6}} << 5.0;
    QTest::newRow("negative padding") << QList<QPointF>{{0, 0}, {20, 0}, {20, 20}, {0, 20}} << -1.0;
    QTest::newRow("padding not a number")
        << QList<QPointF>{{0, 0}, {20, 0}, {20, 20}, {0, 20}} << double(NAN);
    QTest::newRow("vertex not a number")
        << QList<QPointF>{{0, 0}, {20, double(NAN)}, {20, 20}, {0, 20}} << 2.0;
}

void TestPolygonUtil::degenerate() {
    QFETCH(QList<QPointF>, vertices);
    QFETCH(double, padding);
    QVERIFY(PolygonUtil::shrink_polygon(vertices, padding).isEmpty());
}

void TestPolygonUtil::input_unchanged() {
    const QList<QPointF> in{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    const QList<QPointF> copy = in;
    PolygonUtil util;
    QCOMPARE(util.objectName(), QStringLiteral("polygon_util"));
    QCOMPARE(PolygonUtil::shrink_polygon(in, 2).size(), 11);
    QCOMPARE(in, copy);
}

QTEST_APPLESS_MAIN(TestPolygonUtil)
#include "tst_polygon_util.moc"
