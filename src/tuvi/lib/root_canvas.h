#pragma once

#include "input_dispatch.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

namespace tuvi {

// The application's top-level view as a canvas: takes every platform input event
// once (at its QWindow), tracks the fingers, switches the frame rate and passes
// each event to the input group of the view.
class RootCanvas : public QObject, public InputView {
    Q_OBJECT
  public:
    static constexpr int DEFAULT_TARGET_FPS = 30;
    static constexpr int MAX_TARGET_FPS = 120;

    // Installs on view (the event filter goes on its window handle once it has one).
    explicit RootCanvas(QWidget* view, QObject* parent = nullptr);
    ~RootCanvas() override;

    static RootCanvas* instance();

    QWidget* view() const { return mView; }
    QString group_name() const;

    // The object the root view is ordered below in input dispatch (the window
    // manager), so that the widgets of the view come after it.
    void set_logical_parent(QObject* obj) { mLogicalParent = obj; }
    QObject* logical_parent() const { return mLogicalParent; }

    // The platform's back key, and Escape unless on_escape_is_key says the shown
    // task takes it as a key.
    std::function<void()> on_back_request;
    // The window's close request and Ctrl+Q: the application is asked to end.
    std::function<void()> on_quit_request;
    std::function<bool()> on_escape_is_key;

    // Entry point for every input event (platform ones and application-made ones).
    void handle_event(platform::InputEvent event);

    std::optional<QPointF> get_screen_touch_pos(int index) const;
    // True between a press and a release of the index (a mouse motion records a
    // position for index 0 without putting it down).
    bool is_screen_touch_down(int index) const { return mDownIndexes.contains(index); }
    int touches_down() const { return mTouchesDown; }
    int last_input_event_id() const { return mLastInputEventId; }

    // InputView
    int get_next_input_event_id() override { return mLastInputEventId + 1; }
    bool is_displayed() const override { return true; }
    void feed_gui_event(const platform::InputEvent& event) override;
    QObject* view_object() override { return mView; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void attach_window();
    bool translate(QEvent* event);
    int touch_index_for(int point_id, bool pressed);

    QPointer<QWidget> mView;
    QPointer<QObject> mLogicalParent;
    QPointer<QObject> mFilteredWindow;
    QMap<int, QPointF> mScreenTouches;
    QSet<int> mDownIndexes;
    int mTouchesDown = 0;
    int mLastInputEventId = 0;
    int mNextPlatformEventId = 0;
    QHash<int, int> mTouchIndexById;
    QPointer<QWidget> mFedTarget;
    bool mEscapeIsKey = false;
};

} // namespace tuvi
