#pragma once
// The application for journeys through the shell's input path: frames on the
// test clock, taps and keys at the root canvas, and walks through node selectors.

#include "support/app_world.h"
#include "support/input_events.h"
#include "tuvi/lib/node_selector.h"
#include "tuvi/lib/root_canvas.h"
#include "tuvi/tst_canvas_support.h"

#include <QCoreApplication>
#include <QStringList>

namespace tuvi_test {

struct JourneyApp : AppWorld {
    using AppWorld::AppWorld;
    // Frames on the test clock, and the layout requests Qt posts meanwhile.
    void frames(double seconds = 0.1) {
        engine->advance(seconds);
        QCoreApplication::sendPostedEvents();
    }
    // A press and a release of finger 0 on a point of a control of the shown canvas.
    void tap(QWidget* control, QPoint at = {-1, -1}) {
        if (at.x() < 0)
            at = control->rect().center();
        const QPointF pos = control_in_view(wm->window(), view, control, at);
        tuvi::RootCanvas::instance()->handle_event(touch(0, pos, true));
        frames(0.05);
        tuvi::RootCanvas::instance()->handle_event(touch(0, pos, false));
        frames(0.05);
    }
    void type(const QString& text) {
        for (QChar ch : text) {
            tuvi::RootCanvas::instance()->handle_event(key(ch, true));
            tuvi::RootCanvas::instance()->handle_event(key(ch, false));
        }
    }
    // Walks the node selector by tapping its entries.
    bool tap_path(tuvi::NodeSelector* selector, const QStringList& labels) {
        for (const QString& label : labels) {
            frames();
            tuvi::NodeItem* hit = nullptr;
            for (auto* item : selector->entry_items()->findChildren<tuvi::NodeItem*>())
                if (item->get_text() == label || item->get_text() == label + QStringLiteral(" >"))
                    hit = item;
            if (!hit)
                return false;
            tap(hit);
        }
        return true;
    }
};

} // namespace tuvi_test
