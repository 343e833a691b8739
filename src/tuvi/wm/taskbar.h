#pragma once

#include "platform/node.h"
#include "tuvi/lib/canvas_style.h"

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QLabel;
class QHBoxLayout;

namespace tuvi {

class ScrollerContainer;
class Task;

// A task icon that turns clockwise at its spin speed (radians per second).
class TaskBarIcon : public QWidget {
    Q_OBJECT
public:
    explicit TaskBarIcon(QWidget* parent = nullptr);
    void set_image(const QImage& image);
    QImage image() const { return mImage; }
    void set_spin_speed(double speed);
    double spin_speed() const { return mSpeed; }
    double rotation() const { return mRotation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void step(double delta);
    QImage mImage;
    double mSpeed = 0.0;
    double mRotation = 0.0;
    QMetaObject::Connection mStepConn;
};

class TaskBarItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int WIDTH = canvas_style::TASKBAR_ITEM_WIDTH;
    static constexpr int HEIGHT = canvas_style::TASKBAR_ITEM_HEIGHT;

    explicit TaskBarItem(QWidget* parent = nullptr);

    void set_task_id(int id) { mTaskId = id; }
    int get_task_id() const { return mTaskId; }
    void set_parent_task_id(int id) { mParentTaskId = id; }
    int get_parent_task_id() const { return mParentTaskId; }
    void set_title(const QString& title);
    QString title() const;
    void set_icon(const QImage& icon);
    void set_icon_spin_speed(double speed);
    void show_title();
    void hide_title();
    void mark_active();
    void mark_inactive();
    bool is_marked_active() const;
    TaskBarIcon* icon() const { return mIcon; }
    QPushButton* button() const { return mButton; }

signals:
    void selected();

private:
    int mTaskId = -1;
    int mParentTaskId = -1;
    QPushButton* mButton;
    QLabel* mTitle;
    TaskBarIcon* mIcon;
    QWidget* mButtonDown;
};

// The ops button: a cross that turns while the active task offers operations.
class OpsButton : public QWidget {
    Q_OBJECT
public:
    explicit OpsButton(QWidget* parent = nullptr);
    QPushButton* button() const { return mButton; }
    void set_spinning(bool on);
    double rotation() const { return mRotation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* mButton;
    double mRotation = 0.0;
    QMetaObject::Connection mFrameConn;
};

class TaskBar : public QWidget, public platform::Node {
    Q_OBJECT
public:
    static constexpr int HEIGHT = canvas_style::TASKBAR_HEIGHT;

    explicit TaskBar(QWidget* parent = nullptr);
    void ready() override;

    void add_task(Task* task);
    void change_task(Task* task);
    void remove_task(Task* task);
    void mark_active_task(int task_id);
    int active_task_id() const { return mActiveTaskId; }
    // pos in the coordinates of the view that holds the task bar.
    void select_task_by_pos(const QPointF& pos);
    void show_titles();
    void hide_titles();
    int get_num_task_items() const;

    QList<TaskBarItem*> items() const;
    TaskBarItem* item_for(int task_id) const;
    ScrollerContainer* items_scroller() const { return mScroller; }
    OpsButton* ops_button() const { return mOps; }
    // Beside the ops button: the active task's name, cut with an ellipsis.
    QLabel* active_title() const { return mActiveTitle; }
    QString active_title_text() const { return mActiveTitleText; }
    // Shown while items lie beyond the left or right end of the bar.
    QLabel* overflow_left() const { return mOverflowLeft; }
    QLabel* overflow_right() const { return mOverflowRight; }
    QString group_name() const;

signals:
    void task_selected(int task_id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit_items();
    // Scrolls the active task's item fully into view, then updates the marks.
    void reveal_active();
    void update_overflow();
    void apply(TaskBarItem* item, Task* task, bool changed);
    void show_active_title();

    ScrollerContainer* mScroller;
    QWidget* mItems;
    QHBoxLayout* mItemsLayout;
    OpsButton* mOps;
    QLabel* mActiveTitle;
    QLabel* mOverflowLeft = nullptr;
    QLabel* mOverflowRight = nullptr;
    QString mActiveTitleText;
    int mActiveTaskId = -1;
};

} // namespace tuvi
