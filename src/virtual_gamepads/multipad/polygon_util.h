#pragma once

#include <QList>
#include <QObject>
#include <QPointF>

namespace virtual_gamepads {

// Moves the outline of a simple polygon inward by a fixed padding. Vertices run
// clockwise on the screen (y down); the other orientation is moved outward.
class PolygonUtil : public QObject {
    Q_OBJECT
  public:
    explicit PolygonUtil(QObject* parent = nullptr);

    // The padded outline: one point per vertex whose neighbouring moved edges
    // cross, six (an arc of radius `padding` around the vertex) per vertex where
    // they do not. Fewer than three vertices, an edge of length zero, a padding
    // that is not a finite non-negative number, or a padding larger than the
    // polygon takes give an empty list.
    static QList<QPointF> shrink_polygon(const QList<QPointF>& vertices, qreal padding);
};

} // namespace virtual_gamepads
