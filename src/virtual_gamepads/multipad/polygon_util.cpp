#include "polygon_util.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace virtual_gamepads {

namespace {

struct Edge {
    QPointF vertex1;
    QPointF vertex2;
    int index = 0;
    QPointF inward_normal;
    QPointF outward_normal;
};

struct Polygon {
    QList<QPointF> vertices;
    QList<Edge> edges;
};

constexpr int ARC_SEGMENTS = 5;
constexpr qreal TWO_PI = 2 * M_PI;

qreal length(const QPointF& p) {
    return std::hypot(p.x(), p.y());
}

QPointF _inward_edge_normal(const Edge& edge) {
    const QPointF d = edge.vertex2 - edge.vertex1;
    const qreal len = length(d);
    return {-d.y() / len, d.x() / len};
}

QPointF _outward_edge_normal(const Edge& edge) {
    return -_inward_edge_normal(edge);
}

// Null when an edge has length zero.
std::optional<Polygon> _create_polygon(const QList<QPointF>& vertices) {
    Polygon polygon;
    polygon.vertices = vertices;
    const int n = int(vertices.size());
    for (int i = 0; i < n; ++i) {
        Edge e;
        e.vertex1 = vertices[i];
        e.vertex2 = vertices[(i + 1) % n];
        e.index = i;
        if (!(length(e.vertex2 - e.vertex1) > 0))
            return std::nullopt;
        e.inward_normal = _inward_edge_normal(e);
        e.outward_normal = _outward_edge_normal(e);
        polygon.edges.append(e);
    }
    return polygon;
}

Edge _create_offset_edge(const Edge& edge, qreal dx, qreal dy) {
    Edge moved = edge;
    moved.vertex1 += QPointF(dx, dy);
    moved.vertex2 += QPointF(dx, dy);
    return moved;
}

std::optional<QPointF> _edges_intersection(const Edge& a, const Edge& b) {
    const QPointF a1 = a.vertex1, a2 = a.vertex2, b1 = b.vertex1, b2 = b.vertex2;
    const qreal den = (b2.y() - b1.y()) * (a2.x() - a1.x()) - (b2.x() - b1.x()) * (a2.y() - a1.y());
    if (den == 0)
        return std::nullopt;
    const qreal ua =
        ((b2.x() - b1.x()) * (a1.y() - b1.y()) - (b2.y() - b1.y()) * (a1.x() - b1.x())) / den;
    const qreal ub =
        ((a2.x() - a1.x()) * (a1.y() - b1.y()) - (a2.y() - a1.y()) * (a1.x() - b1.x())) / den;
    if (ua < 0 || ua > 1 || ub < 0 || ub > 1)
        return std::nullopt;
    return a1 + ua * (a2 - a1);
}

qreal angle_from(const QPointF& centre, const QPointF& p) {
    qreal a = std::atan2(p.y() - centre.y(), p.x() - centre.x());
    if (a < 0)
        a += TWO_PI;
    return a;
}

// The arc from start to end around centre, turning toward smaller angles.
void _append_arc(QList<QPointF>& out, const QPointF& centre, qreal radius, const QPointF& start,
                 const QPointF& end) {
    const qreal start_angle = angle_from(centre, start);
    const qreal end_angle = angle_from(centre, end);
    const qreal sweep =
        start_angle > end_angle ? start_angle - end_angle : start_angle + TWO_PI - end_angle;
    const qreal step = -sweep / ARC_SEGMENTS;
    out.append(start);
    for (int i = 1; i < ARC_SEGMENTS; ++i) {
        const qreal a = start_angle + i * step;
        out.append(centre + radius * QPointF(std::cos(a), std::sin(a)));
    }
    out.append(end);
}

qreal signed_area2(const QList<QPointF>& v) {
    qreal sum = 0;
    const int n = int(v.size());
    for (int i = 0; i < n; ++i) {
        const QPointF& p = v[i];
        const QPointF& q = v[(i + 1) % n];
        sum += p.x() * q.y() - q.x() * p.y();
    }
    return sum;
}

qreal segment_distance(const QPointF& p, const Edge& e) {
    const QPointF d = e.vertex2 - e.vertex1;
    const qreal t = std::clamp(QPointF::dotProduct(p - e.vertex1, d) / QPointF::dotProduct(d, d),
                               qreal(0), qreal(1));
    return length(p - (e.vertex1 + t * d));
}

// Whether every point of the padded outline keeps the padding from every edge:
// when the padding is larger than the polygon takes, moved edges cross over
// and some point comes closer to an edge on the other side.
bool keeps_padding(const Polygon& polygon, const QList<QPointF>& out, qreal padding) {
    const qreal tolerance = 1e-9 * (1 + padding);
    for (const QPointF& p : out)
        for (const Edge& e : polygon.edges)
            if (segment_distance(p, e) < padding - tolerance)
                return false;
    return true;
}

QList<QPointF> _create_padding_polygon(const Polygon& polygon, qreal padding) {
    QList<Edge> offset_edges;
    for (const Edge& e : polygon.edges)
        offset_edges.append(
            _create_offset_edge(e, padding * e.inward_normal.x(), padding * e.inward_normal.y()));
    QList<QPointF> out;
    const int n = int(offset_edges.size());
    for (int i = 0; i < n; ++i) {
        const Edge& prev = offset_edges[(i - 1 + n) % n];
        const Edge& cur = offset_edges[i];
        if (const auto p = _edges_intersection(prev, cur))
            out.append(*p);
        else
            _append_arc(out, polygon.edges[i].vertex1, padding, prev.vertex2, cur.vertex1);
    }
    return out;
}

} // namespace

PolygonUtil::PolygonUtil(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("polygon_util"));
}

QList<QPointF> PolygonUtil::shrink_polygon(const QList<QPointF>& vertices, qreal padding) {
    if (vertices.size() < 3 || !std::isfinite(padding) || padding < 0)
        return {};
    for (const QPointF& p : vertices)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return {};
    const auto polygon = _create_polygon(vertices);
    if (!polygon)
        return {};
    QList<QPointF> out = _create_padding_polygon(*polygon, padding);
    // Only a polygon shrunk (clockwise) can lose its inside.
    if (signed_area2(vertices) > 0 && !keeps_padding(*polygon, out, padding))
        return {};
    for (const QPointF& p : out)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return {};
    return out;
}

} // namespace virtual_gamepads
