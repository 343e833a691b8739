#pragma once
// Checks on the port widgets a widget host's editor adds. They record their
// failure in the running test; the caller returns on QTest::currentTestFailed().

#include "data_router/data_router.h"
#include "oru_widgets/io_port_widget.h"

#include <QPoint>
#include <QTest>

namespace tuvi_test {

// The host's containers `cs` hold one widget: at the origin, a port widget
// for the output port at `path`, in the output colour.
template <class Containers>
void check_one_output_port_widget_at_origin(const Containers& cs, const QString& path) {
    QCOMPARE(cs.size(), 1);
    QCOMPARE(cs[0]->pos(), QPoint(0, 0));
    auto* pw = dynamic_cast<oru_widgets::IoPortWidget*>(cs[0]->get_widget());
    QVERIFY(pw);
    QCOMPARE(pw->port_type(), data_router::PORT_TYPE_OUTPUT);
    QCOMPARE(pw->port_path(), path);
    QCOMPARE(pw->frame_color(), pw->color_output);
}

} // namespace tuvi_test
