#include "taskbar.h"

#include "platform/end.h"
#include "platform/engine.h"
#include "platform/groups.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/lib/scroller.h"

#include <tuple>
#include "tuvi/task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QtMath>
#include <algorithm>

namespace tuvi {

namespace {
using namespace canvas_style;
constexpr int ICON_SIZE = TASKBAR_ICON_SIZE;
constexpr int OPS_WIDTH = OPS_BUTTON_WIDTH;
constexpr int MAX_TITLE_WIDTH = 200;
constexpr int OVERFLOW_WIDTH = 16;
} // namespace

TaskBarIcon::TaskBarIcon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("icon"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(ICON_SIZE, ICON_SIZE);
}

void TaskBarIcon::set_image(const QImage& image) {
    mImage = image;
    update();
}

void TaskBarIcon::set_spin_speed(double speed) {
    mRotation = 0.0;
    mSpeed = speed;
    disconnect(mStepConn);
    mStepConn = {};
    if (speed > 0)
        if (auto* engine = platform::Engine::instance())
            mStepConn = connect(engine, &platform::Engine::fixed_step, this, &TaskBarIcon::step);
    update();
}

void TaskBarIcon::step(double delta) {
    mRotation -= delta * mSpeed;
    update();
}

void TaskBarIcon::paintEvent(QPaintEvent*) {
    if (mImage.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    // The rotation decreases as the icon turns clockwise on screen.
    p.rotate(qRadiansToDegrees(-mRotation));
    const QRectF target(-ICON_SIZE / 2.0, -ICON_SIZE / 2.0, ICON_SIZE, ICON_SIZE);
    p.drawImage(target, mImage);
}

TaskBarItem::TaskBarItem(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("taskbar_item"));
    setFixedSize(WIDTH, HEIGHT);
    mButton = new QPushButton(this);
    mButton->setObjectName(QStringLiteral("button"));
    mButton->setGeometry(0, 0, WIDTH, HEIGHT);
    mButton->setFlat(true);
    mButton->setFocusPolicy(Qt::NoFocus);
    mButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 8px; background: transparent; }"
                       "QPushButton:pressed { background: %1; }")
            .arg(css(BAR_PRESSED)));
    mButtonDown = new QWidget(this);
    mButtonDown->setObjectName(QStringLiteral("button_down"));
    mButtonDown->setAttribute(Qt::WA_TransparentForMouseEvents);
    mButtonDown->setGeometry(4, 2, WIDTH - 8, HEIGHT - 4);
    mButtonDown->setStyleSheet(QStringLiteral("#button_down { background: %1; border-radius: "
                                              "8px; border-bottom: 3px solid %2; }")
                                   .arg(css(ACTIVE_ITEM), css(ACCENT)));
    mButtonDown->hide();
    mIcon = new TaskBarIcon(this);
    mIcon->move((WIDTH - ICON_SIZE) / 2, (HEIGHT - ICON_SIZE) / 2);
    mTitle = new QLabel(this);
    mTitle->setObjectName(QStringLiteral("title"));
    mTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    mTitle->setAlignment(Qt::AlignCenter);
    mTitle->setGeometry(0, HEIGHT - TASKBAR_TITLE_HEIGHT, WIDTH, TASKBAR_TITLE_HEIGHT);
    mTitle->setStyleSheet(QStringLiteral("#title { color: %1; background: %2; font-size: 11px; "
                                         "border-radius: 4px; }")
                              .arg(css(TEXT), css(TITLE_BACKDROP)));
    mTitle->hide();
    mButtonDown->lower();
    mButton->lower();
    connect(mButton, &QPushButton::pressed, this, &TaskBarItem::selected);
}

void TaskBarItem::set_title(const QString& title) {
    mTitle->setText(mTitle->fontMetrics().elidedText(title, Qt::ElideRight, WIDTH - 4));
    mTitle->setToolTip(title);
    mTitle->setProperty("full_title", title);
}

QString TaskBarItem::title() const {
    return mTitle->property("full_title").toString();
}

void TaskBarItem::set_icon(const QImage& icon) {
    if (!icon.isNull())
        mIcon->set_image(icon);
}

void TaskBarItem::set_icon_spin_speed(double speed) {
    mIcon->set_spin_speed(speed);
}
void TaskBarItem::show_title() {
    mTitle->show();
}
void TaskBarItem::hide_title() {
    mTitle->hide();
}
void TaskBarItem::mark_active() {
    mButtonDown->show();
}
void TaskBarItem::mark_inactive() {
    mButtonDown->hide();
}
bool TaskBarItem::is_marked_active() const {
    return !mButtonDown->isHidden();
}

OpsButton::OpsButton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ops_button"));
    mButton = new QPushButton(this);
    mButton->setObjectName(QStringLiteral("button"));
    mButton->setFlat(true);
    mButton->setFocusPolicy(Qt::NoFocus);
    mButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; }"
                       "QPushButton:pressed { background: %1; border-radius: 8px; }")
            .arg(css(BAR_PRESSED)));
}

void OpsButton::set_spinning(bool on) {
    if (on == bool(mFrameConn))
        return;
    disconnect(mFrameConn);
    mFrameConn = {};
    if (on)
        if (auto* engine = platform::Engine::instance())
            mFrameConn = connect(engine, &platform::Engine::frame, this, [this](double) {
                mRotation += 0.1;
                update();
            });
    update();
}

void OpsButton::paintEvent(QPaintEvent*) {
    mButton->setGeometry(rect());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(qRadiansToDegrees(mRotation));
    p.setPen(QPen(mFrameConn ? ACCENT : TEXT, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-15, 0), QPointF(15, 0));
    p.drawLine(QPointF(0, -15), QPointF(0, 15));
}

TaskBar::TaskBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("taskbar"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    mScroller = new ScrollerContainer(this);
    mScroller->setObjectName(QStringLiteral("items_scroller"));
    mItems = new QWidget;
    mItems->setObjectName(QStringLiteral("items"));
    mItemsLayout = new QHBoxLayout(mItems);
    mItemsLayout->setContentsMargins(4, 4, 4, 4);
    mItemsLayout->setSpacing(4);
    mItemsLayout->setSizeConstraint(QLayout::SetFixedSize);
    mScroller->set_content(mItems);
    mOps = new OpsButton(this);
    mActiveTitle = new QLabel(this);
    mActiveTitle->setObjectName(QStringLiteral("active_title"));
    mActiveTitle->setTextFormat(Qt::PlainText);
    mActiveTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mActiveTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    mActiveTitle->setStyleSheet(
        QStringLiteral("#active_title { color: #e6edf3; font-size: 15px; }"));
    connect(mScroller, &ScrollerContainer::scrolling_started, this, &TaskBar::show_titles);
    connect(mScroller, &ScrollerContainer::scrolling_stopped, this, &TaskBar::hide_titles);
    connect(mScroller, &ScrollerContainer::scrolling_stopped, this, &TaskBar::update_overflow);
    // Marks over the ends of the items that say more lie beyond that end.
    for (auto [mark, name, text] : {std::tuple{&mOverflowLeft, "overflow_left", "\u2039"},
                                    std::tuple{&mOverflowRight, "overflow_right", "\u203a"}}) {
        *mark = new QLabel(QString::fromUtf8(text), this);
        (*mark)->setObjectName(QLatin1String(name));
        (*mark)->setAlignment(Qt::AlignCenter);
        (*mark)->setAttribute(Qt::WA_TransparentForMouseEvents);
        (*mark)->setStyleSheet(QStringLiteral("color: #e6edf3; font-size: 22px; font-weight: bold; "
                                              "background: rgba(22, 27, 34, 200);"));
        (*mark)->hide();
    }
}

void TaskBar::ready() {
    platform::make_ready(mScroller);
}

QString TaskBar::group_name() const {
    return QStringLiteral("taskbar_items_") +
           QString::number(platform::instance_id(const_cast<TaskBar*>(this)));
}

void TaskBar::resizeEvent(QResizeEvent*) {
    const int title_width = std::min(MAX_TITLE_WIDTH, width() / 4);
    mOps->setGeometry(width() - OPS_WIDTH, 0, OPS_WIDTH, height());
    mActiveTitle->setGeometry(width() - OPS_WIDTH - title_width, 0, title_width, height());
    mScroller->setGeometry(0, 0, width() - OPS_WIDTH - title_width, height());
    mOverflowLeft->setGeometry(0, 0, OVERFLOW_WIDTH, height());
    mOverflowRight->setGeometry(mScroller->width() - OVERFLOW_WIDTH, 0, OVERFLOW_WIDTH, height());
    show_active_title();
    fit_items();
}

void TaskBar::reveal_active() {
    TaskBarItem* item = item_for(mActiveTaskId);
    if (item) {
        // Clear of the overflow marks, so the whole icon shows.
        const QRect r = item->geometry().translated(mItems->pos());
        const int room = mScroller->width();
        if (r.left() < OVERFLOW_WIDTH && mItems->pos().x() < 0)
            mScroller->scroll({double(OVERFLOW_WIDTH - r.left()), 0});
        else if (r.right() >= room - OVERFLOW_WIDTH)
            mScroller->scroll({double(room - OVERFLOW_WIDTH - 1 - r.right()), 0});
    }
    update_overflow();
}

void TaskBar::update_overflow() {
    const int x = mItems->pos().x();
    mOverflowLeft->setVisible(x < 0);
    mOverflowRight->setVisible(x + mItems->width() > mScroller->width());
    mOverflowLeft->raise();
    mOverflowRight->raise();
}

void TaskBar::show_active_title() {
    const TaskBarItem* item = item_for(mActiveTaskId);
    mActiveTitleText = item ? item->title() : QString();
    mActiveTitle->setText(mActiveTitle->fontMetrics().elidedText(
        mActiveTitleText, Qt::ElideRight, std::max(0, mActiveTitle->width() - 8)));
    mActiveTitle->setToolTip(mActiveTitleText);
}

void TaskBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), BAR);
    p.setPen(BAR_LINE);
    p.drawLine(0, 0, width(), 0);
}

void TaskBar::fit_items() {
    mItemsLayout->activate();
    mItems->resize(mItemsLayout->sizeHint().width(),
                   std::max(mScroller->height(), TaskBarItem::HEIGHT + 8));
    mScroller->scroll({0, 0});
    reveal_active();
}

QList<TaskBarItem*> TaskBar::items() const {
    QList<TaskBarItem*> out;
    for (int i = 0; i < mItemsLayout->count(); ++i)
        if (auto* item = qobject_cast<TaskBarItem*>(mItemsLayout->itemAt(i)->widget()))
            out.append(item);
    return out;
}

TaskBarItem* TaskBar::item_for(int task_id) const {
    for (TaskBarItem* item : items())
        if (item->get_task_id() == task_id)
            return item;
    return nullptr;
}

int TaskBar::get_num_task_items() const {
    return int(items().size());
}

void TaskBar::apply(TaskBarItem* item, Task* task, bool changed) {
    const QVariantMap& p = task->properties;
    if (changed || p.contains(task_keys::NAME))
        item->set_title(task->name());
    item->set_icon(task->icon());
    if (changed || p.contains(task_keys::ICON_SPIN_SPEED))
        item->set_icon_spin_speed(task->icon_spin_speed());
}

void TaskBar::add_task(Task* task) {
    if (!task || task->type() == QLatin1String("widget_factory"))
        return;
    const int parent_id = task->get_parent_task_id();
    int insert_at = -1;
    const QList<TaskBarItem*> list = items();
    if (parent_id == 0) {
        insert_at = int(list.size());
    } else {
        for (int i = int(list.size()) - 1; i >= 0; --i)
            if (list[i]->get_parent_task_id() == parent_id || list[i]->get_task_id() == parent_id) {
                insert_at = i + 1;
                break;
            }
        if (insert_at < 0)
            return;
    }
    auto* item = new TaskBarItem(mItems);
    platform::add_to_group(item, group_name());
    item->set_task_id(task->get_id());
    item->set_parent_task_id(parent_id);
    apply(item, task, false);
    item->hide_title();
    const int id = task->get_id();
    connect(item, &TaskBarItem::selected, this, [this, id] { emit task_selected(id); });
    if (id == mActiveTaskId)
        item->mark_active();
    mItemsLayout->insertWidget(insert_at, item);
    item->show();
    fit_items();
}

void TaskBar::change_task(Task* task) {
    if (!task)
        return;
    if (TaskBarItem* item = item_for(task->get_id()))
        apply(item, task, true);
    if (task->get_id() == mActiveTaskId)
        show_active_title();
}

void TaskBar::remove_task(Task* task) {
    if (!task)
        return;
    if (TaskBarItem* item = item_for(task->get_id())) {
        mItemsLayout->removeWidget(item);
        platform::end(item);
        fit_items();
        if (task->get_id() == mActiveTaskId)
            show_active_title();
    }
}

void TaskBar::mark_active_task(int task_id) {
    mActiveTaskId = task_id;
    for (TaskBarItem* item : items()) {
        if (item->get_task_id() == task_id)
            item->mark_active();
        else
            item->mark_inactive();
    }
    show_active_title();
    reveal_active();
}

void TaskBar::select_task_by_pos(const QPointF& pos) {
    for (TaskBarItem* item : items()) {
        const QRect r(item->mapTo(item->window(), QPoint(0, 0)), item->size());
        if (r.contains(pos.toPoint())) {
            const int id = item->get_task_id();
            emit task_selected(id);
            mark_active_task(id);
            return;
        }
    }
}

void TaskBar::show_titles() {
    for (TaskBarItem* item : items())
        item->show_title();
}

void TaskBar::hide_titles() {
    for (TaskBarItem* item : items())
        item->hide_title();
}

} // namespace tuvi
