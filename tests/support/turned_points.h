#pragma once
// Points of a container at (100, 50), 200 wide and 80 high, as its host sees
// them and as its turned content sees them, for 0 to 3 clockwise quarter turns
// (N, E, S, W).

#include <QPointF>
#include <QTest>

namespace tuvi_test {

// Adds the columns "orientation", `host_column` and `content_column` and the rows.
inline void add_turned_point_rows(const char* host_column, const char* content_column) {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QPointF>(host_column);
    QTest::addColumn<QPointF>(content_column);
    QTest::newRow("N centre") << 0 << QPointF(200, 90) << QPointF(100, 40);
    QTest::newRow("N top-left") << 0 << QPointF(100, 50) << QPointF(0, 0);
    QTest::newRow("E middle of right edge") << 1 << QPointF(300, 90) << QPointF(40, 0);
    QTest::newRow("E top-right corner") << 1 << QPointF(300, 50) << QPointF(0, 0);
    QTest::newRow("S bottom-right corner") << 2 << QPointF(300, 130) << QPointF(0, 0);
    QTest::newRow("W bottom-left corner") << 3 << QPointF(100, 130) << QPointF(0, 0);
    QTest::newRow("W middle of left edge") << 3 << QPointF(100, 90) << QPointF(40, 0);
}

} // namespace tuvi_test
