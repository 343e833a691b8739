#pragma once

#include "input_dispatch.h"
#include "platform/node.h"

#include <QAbstractButton>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace tuvi {

class ScrollerInputArea;

// Clips its content (set_content) and moves it with scroll. The input area lies
// over the content and tells taps from drags; taps become clicks on the control
// under the finger.
class ScrollerContainer : public QWidget, public platform::Node {
    Q_OBJECT
  public:
    explicit ScrollerContainer(QWidget* parent = nullptr);

    // The content is placed at the origin; its size is its own.
    void set_content(QWidget* content);
    QWidget* content() const { return mContent; }
    ScrollerInputArea* input_area() const { return mInputArea; }

    // Moves the content by v, clamped so larger content leaves no gap and
    // content that fits does not move.
    void scroll(const QPointF& v);

    void ready() override;

  signals:
    void scrolling_started();
    void scrolling_stopped();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> mContent;
    ScrollerInputArea* mInputArea = nullptr;
};

class ScrollerInputArea : public QWidget, public platform::Node, public CanvasInputReceiver {
    Q_OBJECT
  public:
    enum State { STATE_INACTIVE = 0, STATE_SELECT = 1, STATE_SCROLL = 2 };
    static constexpr double SELECT_TIMEOUT = 0.5;
    static constexpr double SELECT_DISTANCE = 5.0;
    // Pixels scrolled per wheel step (120 eighths of a degree).
    static constexpr double WHEEL_STEP = 48.0;

    explicit ScrollerInputArea(ScrollerContainer* container);

    bool debug = false;
    State state() const { return mState; }
    int active_index() const { return mActiveIndex; }
    bool catches_mouse() const { return !testAttribute(Qt::WA_TransparentForMouseEvents); }
    // In the coordinates of the view that holds the area.
    QRect sensitive_rect() const;

    void ready() override;
    void _canvas_input(const platform::InputEvent& event) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void join();
    void enter_scroll();
    void become_inactive();
    void deliver_click();
    void on_frame(double delta);
    void set_counting(bool on);
    // The button under the followed touch shows pressed while the touch may
    // still become a tap.
    void mark_pressed(const QPointF& view_pos);
    void unmark_pressed();

    ScrollerContainer* mContainer;
    State mState = STATE_INACTIVE;
    int mActiveIndex = -1;
    QPointF mInitialPos;
    QPointF mLastPos;
    double mSelectTimeout = 0.0;
    QMetaObject::Connection mFrameConn;
    QString mGroup;
    QPointer<QAbstractButton> mPressed;
};

} // namespace tuvi
