#pragma once

#include "touch_gestures.h"
#include "tuvi/lib/input_dispatch.h"
#include "vnc_settings.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <optional>

namespace platform {
class Timer;
}

namespace orvel_vnc {

class Connection;
class RfbFramebuffer;

// Draws the remote desktop at a zoom around the view centre, with the remote
// cursor unscaled, and turns touches into pointer positions and buttons. The desktop "texture" is
// the connection's framebuffer itself, read in place: updates repaint only their damaged rectangles
// (scaled), at most once a frame, and while the viewer is hidden nothing is painted; it catches up
// when shown.
//
// Touch modes. Classic: the pointer is the view centre, where the cursor is
// drawn; one finger selects (a tap moves the view centre and the pointer
// there); moving it, or holding it for SCROLL_DELAY, scrolls; a second finger
// zooms in proportion to the change of the distance between the two fingers.
// Direct and Touchpad: TouchGestures decides (see there); the cursor is drawn
// at the remote pointer. In Direct a one-finger drag starting within EDGE_BAND
// of the view's edge pans, when the desktop does not fit the view; in
// Touchpad the view follows the pointer when it comes within EDGE_BAND.
//
// A mouse in every mode: the right button is button 3, the middle one 2, the
// wheel 4/5 (6/7 sideways); Ctrl with the wheel zooms by ZOOM_STEP a notch.
//
// Keys and buttons still down are released when the viewer is hidden, when
// the application's focus window changes (another application took the keys),
// on a mode switch and when the connection drops.
class FbViewer : public QWidget, public tuvi::CanvasInputReceiver {
    Q_OBJECT
  public:
    enum State { STATE_IDLE = 0, STATE_SELECT = 1, STATE_SCROLL = 2, STATE_ZOOM = 3 };
    static constexpr double SCROLL_DELAY = 0.4;
    static constexpr double ZOOM_STEP = 0.1;
    static constexpr double MIN_ZOOM = 0.1;
    static constexpr double MAX_PINCH_ZOOM = 2.0;
    // More damaged rectangles than this in one update repaint their bounding box.
    static constexpr int MAX_DAMAGE_RECTS = 64;
    // View pixels along the edges where a drag pans (Direct) or the view
    // follows the pointer (Touchpad).
    static constexpr int EDGE_BAND = 48;
    // The gestures' slop at 96 dpi, scaled by the screen's logical dpi.
    static constexpr double SLOP_AT_96_DPI = 8.0;
    inline static const QColor BACKGROUND = QColor::fromRgbF(0.2f, 0.2f, 0.2f);

    explicit FbViewer(QWidget* parent = nullptr);
    ~FbViewer() override;

    void initialize(Connection* connection);

    double zoom() const { return mZoom; }
    // Redraws; the zoom is never below MIN_ZOOM.
    void set_zoom(double zoom);
    void zoom_in() { set_zoom(mZoom + ZOOM_STEP); }
    void zoom_out() { set_zoom(mZoom - ZOOM_STEP); }
    // The whole desktop in the view, centred.
    void fit();

    TouchMode touch_mode() const { return mMode; }
    // Ends any gesture and releases what it held; the remote pointer stays.
    void set_touch_mode(TouchMode mode);
    const TouchGestures& gestures() const { return mGestures; }
    // Touchpad pointer speed and acceleration, and the wheel speed.
    void set_gesture_config(const TouchGestures::Config& config);
    // The remote pointer as the viewer places it (framebuffer pixels).
    QPointF pointer() const { return mPointer; }

    State state() const { return mState; }
    QPointF view_centre() const { return mViewCentre; }
    void set_view_centre(const QPointF& centre);
    bool has_desktop_texture() const { return mHasDesktop; }
    bool has_cursor_texture() const { return !mCursor.isNull(); }
    bool desktop_dirty() const { return mDesktopDirty; }
    bool cursor_dirty() const { return mCursorDirty; }
    QPoint cursor_hotspot() const { return mHotspot; }
    const QList<int>& touches() const { return mTouchList; }
    platform::Timer* activate_scroll_state_timer() const { return mScrollTimer; }

    // Framebuffer point shown at a viewer position, and back.
    QPointF to_framebuffer(const QPointF& viewer_pos) const;
    QPointF to_viewer(const QPointF& fb_pos) const;
    // The part of the framebuffer shown (viewer size divided by the zoom).
    QRectF viewport() const;

    // Paint events handled, and the region of the last one (for tests and benchmarks).
    int paint_count() const { return mPaintCount; }
    QRegion last_paint_region() const { return mLastPaintRegion; }

    // True while shown with a running connection: the keys typed go to the
    // remote desktop, Escape among them.
    bool has_keyboard() const;

    void _canvas_input(const platform::InputEvent& event) override;

  signals:
    void zoom_changed(double zoom);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Hidden (another dialog, the task concealed), the keys and buttons still
    // down on the remote desktop are released: their releases would not come.
    void hideEvent(QHideEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Wheel events over the windows that show the viewer's canvas.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void on_desktop_changed();
    void on_cursor_changed();
    void update_desktop(const QList<QRect>& damage);
    void update_cursor();
    void flush_damage();
    void enter_state(State state);
    void handle_touch(const platform::InputEvent& event, const QPointF& pos);
    void handle_drag(const platform::InputEvent& event, const QPointF& pos);
    void tap(const QPointF& pos);
    void scroll_by(const QPointF& relative);
    void pinch(int index, const QPointF& pos);
    void send_pointer();
    void watch_windows();
    bool wheel_zoom(const QWheelEvent* event);
    // Viewer rectangle of a framebuffer rectangle, grown for filtering.
    QRect damage_rect(const QRect& fb_rect) const;
    QRect cursor_rect() const;
    QSize desktop_size() const;
    QPointF local_pos(const platform::InputEvent& event) const;
    void gesture_input(const platform::InputEvent& event, const QPointF& pos);
    void apply(const GestureActions& actions);
    void arm_gesture_timer();
    // Ends the gesture (its releases sent) and releases the connection's input.
    void cancel_input();
    void move_pointer(const QPointF& fb_pos);
    void follow_pointer();
    void mouse_button(int rfb_button, bool pressed, std::optional<QPointF> at);
    void wheel_clicks(const QPoint& angle_delta);
    bool handle_window_event(QObject* watched, QEvent* event);
    double now() const;

    QPointer<Connection> mConnection;
    QPointer<RfbFramebuffer> mDesktopFb;
    double mZoom = 1.0;
    State mState = STATE_IDLE;
    QList<int> mTouchList;
    QMap<int, QPointF> mInitialPos;
    QMap<int, QPointF> mLastPos;
    bool mHasDesktop = false;
    bool mDesktopDirty = false;
    QSize mTextureSize;
    QList<QRect> mPendingDamage; // framebuffer rectangles to repaint at the next frame
    bool mFlushQueued = false;
    QImage mCursor;
    QPoint mHotspot;
    bool mCursorDirty = false;
    QPointF mViewCentre;
    platform::Timer* mScrollTimer = nullptr;
    TouchMode mMode = TouchMode::Classic;
    TouchGestures mGestures;
    platform::Timer* mGestureTimer = nullptr;
    QPointF mPointer;
    QPoint mWheelRest; // angle delta short of a notch
    int mPaintCount = 0;
    QRegion mLastPaintRegion;
};

} // namespace orvel_vnc
