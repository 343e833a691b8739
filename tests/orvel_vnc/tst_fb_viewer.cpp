// The framebuffer viewer: the view and pointer mapping of taps, drags, long
// presses, pinches and wheel zoom; painting only what changed; catching up
// after being hidden.
#include "orvel_vnc/fb_viewer.h"
#include "rfb_harness.h"
#include "vnc_input.h"

#include <QApplication>
#include <QWheelEvent>

using orvel_vnc::FbViewer;
using C = orvel_vnc::Connection;
using rfb_fake::solid_raw;

using vnc_test::drag_input;
using vnc_test::key_input;
using vnc_test::key_msg;
using vnc_test::pointer_msg;
using vnc_test::touch_input;

// A connection to a desktop of the given size (one update drawn) and a viewer
// shown on its own at the viewer size.
struct ViewerWorld {
    RfbHarness h;
    FbViewer v;
    explicit ViewerWorld(QSize desktop = {1000, 800}, QSize viewer = {800, 600},
                         bool first_update = true) {
        h.establish(desktop.width(), desktop.height());
        v.resize(viewer);
        v.initialize(h.c);
        v.show();
        if (first_update)
            update({solid_raw(0, 0, desktop.width(), desktop.height(), 0x204060)});
    }
    void update(const QList<QByteArray>& rects) {
        QByteArray b = rfb_fake::fb_update(int(rects.size()));
        for (const QByteArray& r : rects)
            b += r;
        h.feed(b);
    }
    void tap(QPointF at) {
        v._canvas_input(touch_input(0, at, true));
        v._canvas_input(touch_input(0, at, false));
    }
    // Runs a frame (damage is repainted once a frame) and lets Qt paint.
    void paint() {
        h.fx.engine().step_frame();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

class TstFbViewer : public QObject {
    Q_OBJECT
  private slots:
    void first_update_centres_view_not_pointer();
    void tap_mapping_data();
    void tap_mapping();
    void touch_from_outside_is_no_tap();
    void drag_scrolls_and_clamps();
    void long_press_scrolls();
    void pinch_zooms_with_finger_distance();
    void ctrl_wheel_zooms();
    void direct_mode_gestures_on_the_wire();
    void touchpad_moves_relatively_and_view_follows();
    void mouse_buttons_in_every_mode();
    void touchpad_chosen_before_the_desktop_starts_in_the_middle();
    void input_ignored_without_texture_or_hidden();
    void zoom_never_below_a_tenth();
    void draws_desktop_background_and_cursor();
    void paints_only_damage_and_nothing_when_unchanged_data();
    void paints_only_damage_and_nothing_when_unchanged();
    void hidden_paints_nothing_and_catches_up();
    void held_keys_and_buttons_released_when_hidden_or_unfocused();
    void has_keyboard_while_shown_and_connected();
};

void TstFbViewer::first_update_centres_view_not_pointer() {
    ViewerWorld w({1000, 800}, {800, 600}, false);
    QVERIFY(!w.v.has_desktop_texture());
    w.update({solid_raw(0, 0, 8, 8, 0x102030)});
    QVERIFY(w.v.has_desktop_texture());
    QCOMPARE(w.v.view_centre(), QPointF(500, 400));
    QCOMPARE(w.h.c->get_pointer_fpos(), QPointF(0, 0));
    // Later updates leave the view where it is.
    w.v.set_view_centre({10, 10});
    w.update({solid_raw(0, 0, 8, 8, 0x102030)});
    QCOMPARE(w.v.view_centre(), QPointF(10, 10));
}

void TstFbViewer::tap_mapping_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QPointF>("centre"); // expected; unchanged when outside
    QTest::addColumn<bool>("moves");
    // 800 x 600 viewer over a 1000 x 800 desktop centred on (500, 400).
    QTest::newRow("zoom 2, 100 px right") << 2.0 << QPointF(500, 300) << QPointF(550, 400) << true;
    QTest::newRow("zoom 1, up left") << 1.0 << QPointF(100, 50) << QPointF(200, 150) << true;
    QTest::newRow("zoom 0.5, far corner")
        << 0.5 << QPointF(800, 600) << QPointF(1300, 1000) << false;
    QTest::newRow("zoom 0.5, right edge included")
        << 0.5 << QPointF(650, 300) << QPointF(1000, 400) << true;
    QTest::newRow("zoom 0.5, left edge included")
        << 0.5 << QPointF(150, 300) << QPointF(0, 400) << true;
    QTest::newRow("zoom 0.5, left of the desktop")
        << 0.5 << QPointF(149, 300) << QPointF(-2, 400) << false;
}

void TstFbViewer::tap_mapping() {
    QFETCH(double, zoom);
    QFETCH(QPointF, at);
    QFETCH(QPointF, centre);
    QFETCH(bool, moves);
    ViewerWorld w;
    w.v.set_zoom(zoom);
    QCOMPARE(w.v.to_framebuffer(at), centre);
    w.h.s->take_written();
    w.tap(at);
    QCOMPARE(w.v.state(), FbViewer::STATE_IDLE);
    if (moves) {
        QCOMPARE(w.v.view_centre(), centre);
        QCOMPARE(w.h.c->get_pointer_fpos(),
                 QPointF(std::floor(centre.x()), std::floor(centre.y())));
        // Sent at once, not at the next pointer tick.
        QCOMPARE(w.h.s->take_written(), vnc_test::pointer_msg(0, int(centre.x()), int(centre.y())));
        w.h.c->pointer_step();
        QCOMPARE(w.h.s->take_written(), QByteArray());
    } else {
        QCOMPARE(w.v.view_centre(), QPointF(500, 400));
        QCOMPARE(w.h.c->get_pointer_fpos(), QPointF(0, 0));
    }
}

void TstFbViewer::touch_from_outside_is_no_tap() {
    ViewerWorld w;
    w.v._canvas_input(touch_input(0, {-5, 300}, true));
    QVERIFY(w.v.touches().isEmpty());
    QCOMPARE(w.v.state(), FbViewer::STATE_IDLE);
    w.v._canvas_input(touch_input(0, {400, 300}, false));
    QCOMPARE(w.v.view_centre(), QPointF(500, 400));
    // A tap released outside the viewer is none either.
    w.v._canvas_input(touch_input(0, {400, 300}, true));
    QCOMPARE(w.v.state(), FbViewer::STATE_SELECT);
    w.v._canvas_input(touch_input(0, {900, 300}, false));
    QCOMPARE(w.v.view_centre(), QPointF(500, 400));
    QCOMPARE(w.v.state(), FbViewer::STATE_IDLE);
}

void TstFbViewer::drag_scrolls_and_clamps() {
    ViewerWorld w;
    w.v.set_zoom(2.0);
    w.v._canvas_input(touch_input(0, {400, 300}, true));
    QCOMPARE(w.v.state(), FbViewer::STATE_SELECT);
    // A drag that has not moved keeps selecting; one that has starts scrolling.
    w.v._canvas_input(drag_input(0, {400, 300}, {0, 0}));
    QCOMPARE(w.v.state(), FbViewer::STATE_SELECT);
    w.v._canvas_input(drag_input(0, {401, 300}, {1, 0}));
    QCOMPARE(w.v.state(), FbViewer::STATE_SCROLL);
    QCOMPARE(w.v.view_centre(), QPointF(500, 400));
    // The desktop follows the finger: the centre moves the other way, by 1/zoom.
    w.v._canvas_input(drag_input(0, {441, 280}, {40, -20}));
    QCOMPARE(w.v.view_centre(), QPointF(480, 410));
    QCOMPARE(w.h.c->get_pointer_fpos(), QPointF(480, 410));
    w.v._canvas_input(drag_input(0, {441, 280}, {-5000, 5000}));
    QCOMPARE(w.v.view_centre(), QPointF(1000, 0));
    QCOMPARE(w.h.c->get_pointer_fpos(), QPointF(1000, 0));
    // Lifting after a scroll taps nothing.
    w.v._canvas_input(touch_input(0, {200, 100}, false));
    QCOMPARE(w.v.view_centre(), QPointF(1000, 0));
    QCOMPARE(w.v.state(), FbViewer::STATE_IDLE);
}

void TstFbViewer::long_press_scrolls() {
    ViewerWorld w;
    w.v._canvas_input(touch_input(0, {400, 300}, true));
    QCOMPARE(w.v.activate_scroll_state_timer()->objectName(),
             QStringLiteral("activate_scroll_state_timer"));
    w.h.fx.engine().advance(FbViewer::SCROLL_DELAY - 0.05);
    QCOMPARE(w.v.state(), FbViewer::STATE_SELECT);
    w.h.fx.engine().advance(0.1);
    QCOMPARE(w.v.state(), FbViewer::STATE_SCROLL);
    w.v._canvas_input(drag_input(0, {390, 300}, {-10, 0}));
    QCOMPARE(w.v.view_centre(), QPointF(510, 400));
    w.v._canvas_input(touch_input(0, {390, 300}, false));
    QCOMPARE(w.v.view_centre(), QPointF(510, 400));
    // A quick tap stops the timer: nothing fires later.
    w.tap({400, 300});
    QVERIFY(w.v.activate_scroll_state_timer()->is_stopped());
}

void TstFbViewer::pinch_zooms_with_finger_distance() {
    ViewerWorld w;
    w.v._canvas_input(touch_input(0, {300, 300}, true));
    w.v._canvas_input(touch_input(1, {400, 300}, true));
    QCOMPARE(w.v.state(), FbViewer::STATE_ZOOM);
    // Distance 100 -> 150: zoom times 1.5, around the unchanged view centre.
    w.v._canvas_input(drag_input(1, {450, 300}, {50, 0}));
    QVERIFY(qFuzzyCompare(w.v.zoom(), 1.5));
    w.v._canvas_input(drag_input(0, {375, 300}, {75, 0}));
    QVERIFY(qFuzzyCompare(w.v.zoom(), 1.5 * 75 / 150));
    QCOMPARE(w.v.view_centre(), QPointF(500, 400));
    // Clamped to 0.1 .. 2.
    w.v._canvas_input(drag_input(1, {2000, 300}, {1550, 0}));
    QCOMPARE(w.v.zoom(), 2.0);
    w.v._canvas_input(drag_input(1, {376, 300}, {-1624, 0}));
    QCOMPARE(w.v.zoom(), 0.1);
    QCOMPARE(w.h.c->get_pointer_fpos(), QPointF(0, 0)); // zooming moves no pointer
    // A third finger changes nothing; lifting back to one finger scrolls.
    w.v._canvas_input(touch_input(2, {100, 100}, true));
    QCOMPARE(w.v.state(), FbViewer::STATE_ZOOM);
    w.v._canvas_input(touch_input(2, {100, 100}, false));
    w.v._canvas_input(touch_input(0, {375, 300}, false));
    QCOMPARE(w.v.state(), FbViewer::STATE_SCROLL);
    w.v._canvas_input(drag_input(1, {386, 300}, {10, 0}));
    QCOMPARE(w.v.view_centre(), QPointF(400, 400));
    w.v._canvas_input(touch_input(1, {386, 300}, false));
    QCOMPARE(w.v.state(), FbViewer::STATE_IDLE);
    QCOMPARE(w.v.view_centre(), QPointF(400, 400));
}

void TstFbViewer::ctrl_wheel_zooms() {
    ViewerWorld w;
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, delta),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&w.v, &e);
        return e.isAccepted();
    };
    // Without Ctrl the wheel is the remote wheel: button 4 (up) or 5 (down)
    // pressed and released where the pointer is; finer deltas add up to a notch.
    w.h.c->pointer_step();
    w.h.s->take_written();
    QVERIFY(wheel(120, Qt::NoModifier));
    QVERIFY(wheel(-60, Qt::NoModifier));
    QCOMPARE(w.h.s->take_written(), pointer_msg(8, 0, 0) + pointer_msg(0, 0, 0));
    QVERIFY(wheel(-60, Qt::NoModifier));
    QCOMPARE(w.h.s->take_written(), pointer_msg(16, 0, 0) + pointer_msg(0, 0, 0));
    QCOMPARE(w.v.zoom(), 1.0);
    QVERIFY(wheel(120, Qt::ControlModifier));
    QVERIFY(qFuzzyCompare(w.v.zoom(), 1.1));
    QVERIFY(wheel(-240, Qt::ControlModifier));
    QVERIFY(qFuzzyCompare(w.v.zoom(), 0.9));
}

void TstFbViewer::direct_mode_gestures_on_the_wire() {
    // 800 x 600 over 1000 x 800 at zoom 1: viewer (x, y) shows desktop (x + 100, y + 100).
    ViewerWorld w;
    C* c = w.h.c;
    w.v.set_touch_mode(orvel_vnc::TouchMode::Direct);
    c->pointer_step();
    w.h.s->take_written();
    // Tap: a left click where the finger is, at once.
    w.tap({300, 200});
    QCOMPARE(w.h.s->take_written(), pointer_msg(1, 400, 300) + pointer_msg(0, 400, 300));
    QCOMPARE(w.v.view_centre(), QPointF(500, 400)); // the view stays
    // Long press: nothing until the finger lifts, then a right click.
    w.v._canvas_input(touch_input(0, {310, 200}, true));
    w.h.fx.engine().advance(0.6);
    QCOMPARE(w.h.s->take_written(), QByteArray());
    w.v._canvas_input(touch_input(0, {310, 200}, false));
    QCOMPARE(w.h.s->take_written(), pointer_msg(4, 410, 300) + pointer_msg(0, 410, 300));
    // Long press and drag holds the left button; a mode switch releases it and
    // the gesture sends nothing more.
    w.v._canvas_input(touch_input(0, {300, 200}, true));
    w.h.fx.engine().advance(0.6);
    w.v._canvas_input(drag_input(0, {350, 220}, {50, 20}));
    QCOMPARE(w.h.s->take_written(), pointer_msg(1, 400, 300) + pointer_msg(1, 450, 320));
    w.v.set_touch_mode(orvel_vnc::TouchMode::Touchpad);
    QCOMPARE(w.h.s->take_written(), pointer_msg(0, 450, 320));
    w.v._canvas_input(drag_input(0, {360, 220}, {10, 0}));
    w.v._canvas_input(touch_input(0, {360, 220}, false));
    w.h.fx.engine().advance(0.5);
    QCOMPARE(w.h.s->take_written(), QByteArray());
    QCOMPARE(c->get_button_mask(), 0);
    // Back in Direct: a drag from the edge band pans (the desktop is larger than
    // the view) and moves no pointer.
    w.v.set_touch_mode(orvel_vnc::TouchMode::Direct);
    w.v._canvas_input(touch_input(0, {10, 300}, true));
    w.v._canvas_input(drag_input(0, {60, 300}, {50, 0}));
    w.v._canvas_input(touch_input(0, {60, 300}, false));
    QCOMPARE(w.v.view_centre(), QPointF(450, 400));
    QCOMPARE(w.h.s->take_written(), QByteArray());
    // Hidden mid-drag: released.
    w.v._canvas_input(touch_input(0, {300, 200}, true));
    w.h.fx.engine().advance(0.6);
    w.v._canvas_input(drag_input(0, {320, 200}, {20, 0}));
    w.h.s->take_written();
    w.v.hide();
    QCOMPARE(w.h.s->take_written(), pointer_msg(0, 370, 300));
    QCOMPARE(w.v.gestures().state(), orvel_vnc::TouchGestures::State::Idle);
}

void TstFbViewer::touchpad_moves_relatively_and_view_follows() {
    ViewerWorld w;
    C* c = w.h.c;
    w.tap({400, 300}); // Classic: the pointer to the view centre
    c->pointer_step();
    w.v.set_touch_mode(orvel_vnc::TouchMode::Touchpad);
    QCOMPARE(w.v.pointer(), QPointF(500, 400));
    w.h.s->take_written();
    // Wherever the finger lands, the pointer moves by its travel.
    w.v._canvas_input(touch_input(0, {100, 500}, true));
    w.v._canvas_input(drag_input(0, {130, 510}, {30, 10}));
    w.v._canvas_input(touch_input(0, {130, 510}, false));
    QCOMPARE(w.h.s->take_written(), pointer_msg(0, 530, 410));
    // A tap clicks there once the double-tap time is over.
    w.tap({50, 50});
    QCOMPARE(w.h.s->take_written(), QByteArray());
    w.h.fx.engine().advance(0.3);
    QCOMPARE(w.h.s->take_written(), pointer_msg(1, 530, 410) + pointer_msg(0, 530, 410));
    // Near the edge the view follows the pointer.
    w.v._canvas_input(touch_input(0, {100, 300}, true));
    w.v._canvas_input(drag_input(0, {450, 300}, {350, 0}));
    w.v._canvas_input(touch_input(0, {450, 300}, false));
    QCOMPARE(w.v.pointer(), QPointF(880, 410));
    QCOMPARE(w.v.view_centre(), QPointF(528, 400));
    QCOMPARE(w.v.to_viewer(w.v.pointer()).x(), 800.0 - FbViewer::EDGE_BAND);
}

void TstFbViewer::touchpad_chosen_before_the_desktop_starts_in_the_middle() {
    // The saved mode is set at the connect, before any desktop.
    ViewerWorld w({1000, 800}, {800, 600}, false);
    w.v.set_touch_mode(orvel_vnc::TouchMode::Touchpad);
    w.update({solid_raw(0, 0, 8, 8, 0x102030)});
    QCOMPARE(w.v.pointer(), QPointF(500, 400));
    w.h.c->pointer_step();
    w.h.s->take_written();
    w.v._canvas_input(touch_input(0, {100, 100}, true));
    w.v._canvas_input(drag_input(0, {120, 100}, {20, 0}));
    w.v._canvas_input(touch_input(0, {120, 100}, false));
    QCOMPARE(w.h.s->take_written(), pointer_msg(0, 520, 400));
    QCOMPARE(w.v.view_centre(), QPointF(500, 400));
}

void TstFbViewer::mouse_buttons_in_every_mode() {
    for (auto mode : {orvel_vnc::TouchMode::Classic, orvel_vnc::TouchMode::Direct,
                      orvel_vnc::TouchMode::Touchpad}) {
        ViewerWorld w;
        w.v.set_touch_mode(mode);
        w.h.c->pointer_step();
        w.h.s->take_written();
        // The platform numbers the right button 2 and the middle one 3; RFB the other way.
        platform::InputEvent b;
        b.kind = platform::InputEvent::MouseButton;
        b.position = {300, 200};
        for (int button : {2, 3}) {
            b.button_index = button;
            b.pressed = true;
            w.v._canvas_input(b);
            b.pressed = false;
            w.v._canvas_input(b);
        }
        // Classic clicks at the pointer (the view centre); the others where the mouse is.
        const QPoint at = mode == orvel_vnc::TouchMode::Classic ? QPoint(0, 0) : QPoint(400, 300);
        QCOMPARE(w.h.s->take_written(),
                 pointer_msg(4, at.x(), at.y()) + pointer_msg(0, at.x(), at.y()) +
                     pointer_msg(2, at.x(), at.y()) + pointer_msg(0, at.x(), at.y()));
    }
}

void TstFbViewer::input_ignored_without_texture_or_hidden() {
    ViewerWorld w({1000, 800}, {800, 600}, false);
    w.tap({500, 300});
    QVERIFY(w.v.touches().isEmpty());
    QCOMPARE(w.h.c->get_pointer_fpos(), QPointF(0, 0));
    w.update({solid_raw(0, 0, 8, 8, 0x102030)});
    w.v.hide();
    w.tap({500, 300});
    QCOMPARE(w.v.view_centre(), QPointF(500, 400));
    w.v.show();
    w.tap({500, 300});
    QCOMPARE(w.v.view_centre(), QPointF(600, 400));
}

void TstFbViewer::zoom_never_below_a_tenth() {
    ViewerWorld w;
    for (int i = 0; i < 10; ++i)
        w.v.zoom_out();
    QVERIFY(qFuzzyCompare(w.v.zoom(), 0.1));
    w.v.zoom_out();
    QVERIFY(qFuzzyCompare(w.v.zoom(), 0.1));
    w.v.set_zoom(-3);
    QCOMPARE(w.v.zoom(), FbViewer::MIN_ZOOM);
}

void TstFbViewer::draws_desktop_background_and_cursor() {
    ViewerWorld w({200, 100}, {800, 600});
    w.update({solid_raw(50, 20, 10, 10, 0xff8000)});
    // A 4 x 4 cursor, hotspot (1, 2), its left half opaque.
    w.h.feed(rfb_fake::fb_update(1) + rfb_fake::cursor(1, 2, 4, 4, 0x00ff00, 0xc0));
    QVERIFY(w.v.has_cursor_texture());
    QCOMPARE(w.v.cursor_hotspot(), QPoint(1, 2));
    w.v.set_zoom(2.0);
    w.v.set_view_centre({100, 50});
    const QImage shot = w.v.grab().toImage();
    QCOMPARE(shot.pixelColor(5, 5),
             FbViewer::BACKGROUND); // outside the desktop (its left edge is x 200)
    QCOMPARE(shot.pixelColor(250, 150), FbViewer::BACKGROUND); // above its top edge (y 200)
    QCOMPARE(shot.pixel(250, 250), qRgb(0x20, 0x40, 0x60));
    QCOMPARE(shot.pixel(2 * (55 - 100) + 400, 2 * (25 - 50) + 300), qRgb(0xff, 0x80, 0x00));
    // The cursor, unscaled at the centre: its opaque pixels from (399, 298).
    QCOMPARE(shot.pixel(399, 298), qRgb(0, 0xff, 0));
    QCOMPARE(shot.pixel(400, 301), qRgb(0, 0xff, 0));
    QCOMPARE(shot.pixel(401, 301), qRgb(0x20, 0x40, 0x60)); // transparent half
    QCOMPARE(shot.pixel(403, 298), qRgb(0x20, 0x40, 0x60)); // beyond the 4 pixels
}

void TstFbViewer::paints_only_damage_and_nothing_when_unchanged_data() {
    QTest::addColumn<double>("zoom");
    QTest::newRow("zoom 1") << 1.0;
    QTest::newRow("zoom 2") << 2.0;
    QTest::newRow("zoom 0.5") << 0.5;
}

void TstFbViewer::paints_only_damage_and_nothing_when_unchanged() {
    QFETCH(double, zoom);
    ViewerWorld w({1000, 800}, {800, 600});
    w.v.set_zoom(zoom);
    QVERIFY(QTest::qWaitForWindowExposed(&w.v));
    w.paint();
    const int painted = w.v.paint_count();
    QVERIFY(painted > 0);
    // Nothing changed: nothing painted, whatever the pointer does.
    w.h.c->set_pointer_pos_x(5);
    w.h.c->pointer_step();
    w.paint();
    QCOMPARE(w.v.paint_count(), painted);

    // A 64 x 64 update at the view centre repaints its scaled rectangle only.
    w.update({solid_raw(500, 400, 64, 64, 0xff0000)});
    QCOMPARE(w.h.c->get_desktop_damage(), (QList<QRect>{QRect(500, 400, 64, 64)}));
    w.paint();
    QCOMPARE(w.v.paint_count(), painted + 1);
    const QRect region = w.v.last_paint_region().boundingRect();
    const QRect scaled = QRectF(w.v.to_viewer({500, 400}), QSizeF(64, 64) * zoom).toAlignedRect();
    QVERIFY2(region.contains(scaled),
             qPrintable(QStringLiteral("%1 %2").arg(region.width()).arg(scaled.width())));
    QVERIFY(region.width() <= scaled.width() + 4 && region.height() <= scaled.height() + 4);
    const QImage shot = w.v.grab().toImage();
    QCOMPARE(shot.pixel(scaled.center()), qRgb(0xff, 0, 0));

    // Two small rectangles far apart: two small parts, not their bounding box.
    const int before = w.v.paint_count();
    w.update({solid_raw(310, 260, 8, 8, 0x00ff00), solid_raw(680, 530, 8, 8, 0x00ff00)});
    w.paint();
    QCOMPARE(w.v.paint_count(), before + 1);
    QCOMPARE(w.v.last_paint_region().rectCount(), 2);
    qint64 area = 0;
    for (const QRect& r : w.v.last_paint_region())
        area += qint64(r.width()) * r.height();
    QVERIFY(area <= 2 * qint64(8 * zoom + 4) * qint64(8 * zoom + 4));
}

void TstFbViewer::hidden_paints_nothing_and_catches_up() {
    ViewerWorld w({200, 100}, {400, 200});
    QVERIFY(QTest::qWaitForWindowExposed(&w.v));
    w.paint();
    w.v.hide();
    const int painted = w.v.paint_count();
    w.update({solid_raw(0, 0, 200, 100, 0x0000ff)});
    w.h.feed(rfb_fake::fb_update(1) + rfb_fake::cursor(0, 0, 2, 2, 0xffffff, 0xc0));
    w.paint();
    QCOMPARE(w.v.paint_count(), painted);
    QVERIFY(w.v.desktop_dirty());
    QVERIFY(w.v.cursor_dirty());
    QVERIFY(!w.v.has_cursor_texture());

    w.v.show();
    QVERIFY(!w.v.desktop_dirty());
    QVERIFY(!w.v.cursor_dirty());
    QVERIFY(w.v.has_cursor_texture());
    const QImage shot = w.v.grab().toImage();
    QCOMPARE(shot.pixel(150, 60), qRgb(0, 0, 0xff));
    QCOMPARE(shot.pixel(200, 100), qRgb(0xff, 0xff, 0xff)); // the new cursor at the centre
}

// Releases that would never come (the keys go elsewhere) are sent for them.
void TstFbViewer::held_keys_and_buttons_released_when_hidden_or_unfocused() {
    ViewerWorld w({200, 100}, {400, 200});
    C* c = w.h.c;
    c->pointer_step();
    auto hold = [&] {
        w.h.s->take_written(); // the update request
        auto ctrl = key_input(Qt::Key_Control, QString(), true);
        ctrl.modifiers = Qt::ControlModifier;
        auto letter = key_input(Qt::Key_C, QStringLiteral("\x03"), true);
        letter.modifiers = Qt::ControlModifier;
        c->process_key_event(ctrl);
        c->process_key_event(letter);
        c->set_button_pressed(1, true);
        c->pointer_step();
        QCOMPARE(w.h.s->take_written(),
                 key_msg(true, 0xffe3) + key_msg(true, 'c') + pointer_msg(1, 0, 0));
    };
    const QByteArray released = key_msg(false, 'c') + key_msg(false, 0xffe3) + pointer_msg(0, 0, 0);
    hold();
    w.v.hide();
    QCOMPARE(w.h.s->take_written(), released);
    w.v.show();
    QVERIFY(w.h.s->written.isEmpty());

    // Another window takes the focus.
    w.v.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.v));
    hold();
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(w.h.s->take_written(), released);
}

void TstFbViewer::has_keyboard_while_shown_and_connected() {
    ViewerWorld w({200, 100}, {400, 200});
    QVERIFY(w.v.has_keyboard());
    w.v.hide();
    QVERIFY(!w.v.has_keyboard());
    w.v.show();
    QVERIFY(w.v.has_keyboard());
    w.h.c->connect_to_server(QStringLiteral("127.0.0.1"), 5900);
    QVERIFY(!w.v.has_keyboard()); // in the handshake
    w.h.feed("RFB 003.008\n");
    w.h.feed(rfb_fake::u8(0) + rfb_fake::u32(2) + "no");
    QCOMPARE(w.h.c->get_connection_state(), C::CS_ERROR);
    QVERIFY(!w.v.has_keyboard());
    FbViewer lone;
    QVERIFY(!lone.has_keyboard());
}

QTEST_MAIN(TstFbViewer)
#include "tst_fb_viewer.moc"
