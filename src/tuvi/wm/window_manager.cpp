#include "window_manager.h"

#include "platform/func_ref.h"
#include "platform/groups.h"
#include "platform/scene_registry.h"
#include "taskbar.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/lib/canvas_window.h"
#include "tuvi/lib/root_canvas.h"
#include "tuvi/lib/root_view.h"
#include "tuvi/task.h"
#include "tuvi/tuvi.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace tuvi {

namespace {

class Desktop : public QWidget {
  public:
    explicit Desktop(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("desktop"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), canvas_style::BACKGROUND);
        // An empty desktop shows the name faintly in its centre.
        if (!findChild<CanvasWindow*>()->has_canvas()) {
            p.setPen(canvas_style::DESKTOP_MARK);
            QFont f = font();
            f.setPixelSize(28);
            f.setBold(true);
            p.setFont(f);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("tuvi"));
        }
    }
};

} // namespace

WindowManager::WindowManager(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("wm"));
    quit = [] { QCoreApplication::quit(); };
    mView = new QWidget;
    mView->setObjectName(QStringLiteral("wm"));
    mView->setAttribute(Qt::WA_OpaquePaintEvent);
    mView->resize(1280, 800);
    mDesktop = new Desktop(mView);
    mWindow = new CanvasWindow(mDesktop);
    mTaskBar = new TaskBar(mView);
    mOverlay = new QWidget(mView);
    mOverlay->setObjectName(QStringLiteral("overlay"));
    mOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    mDangling = new QWidget(mOverlay);
    mDangling->setObjectName(QStringLiteral("dangling_controls"));
    mDangling->setAttribute(Qt::WA_TransparentForMouseEvents);
    mView->installEventFilter(this);
    layout_view();
}

WindowManager::~WindowManager() {
    // Dangling controls and windows go with the view.
    delete mView;
}

Tuvi* WindowManager::core() const {
    return Tuvi::instance();
}

void WindowManager::ready() {
    platform::make_ready(mTaskBar);
    connect(this, &WindowManager::resized, this, [this] { show_task(mActiveTaskId); });
    if (Tuvi* c = core()) {
        connect(c, &Tuvi::task_added, this, &WindowManager::on_task_added);
        connect(c, &Tuvi::task_removed, this, &WindowManager::on_task_removed);
        connect(c, &Tuvi::task_changed, this, &WindowManager::on_task_changed);
    }
    connect(mTaskBar, &TaskBar::task_selected, this, &WindowManager::show_task);
    connect(mTaskBar->ops_button()->button(), &QPushButton::pressed, this,
            &WindowManager::on_ops_pressed);
}

void WindowManager::layout_view() {
    const QRect r = mView->rect();
    if (mTaskBarHidden) {
        mTaskBar->hide();
        mDesktop->setGeometry(r);
    } else {
        mTaskBar->setGeometry(0, r.height() - TaskBar::HEIGHT, r.width(), TaskBar::HEIGHT);
        mTaskBar->show();
        mDesktop->setGeometry(0, 0, r.width(), std::max(0, r.height() - TaskBar::HEIGHT));
    }
    mOverlay->setGeometry(r);
    mDangling->setGeometry(mOverlay->rect());
    mOverlay->raise();
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mView && event->type() == QEvent::Resize) {
        layout_view();
        emit resized();
    }
    return false;
}

void WindowManager::on_task_added(Task* task) {
    mTaskBar->add_task(task);
    show_task(task->get_id());
}

void WindowManager::on_task_changed(Task* task) {
    mTaskBar->change_task(task);
    if (task->get_id() == mActiveTaskId)
        show_task(mActiveTaskId);
}

void WindowManager::on_task_removed(Task* task) {
    const int id = task->get_id();
    const int shown_before = mActiveTaskId;
    mTaskBar->remove_task(task);
    const int parent_id = task->get_parent_task_id();
    if (parent_id > 0) {
        show_task(parent_id);
    } else if (QObject* holder = task->parent()) {
        const QObjectList siblings = holder->children();
        const qsizetype at = siblings.indexOf(task);
        for (qsizetype i = at - 1; i >= 0; --i)
            if (auto* prev = qobject_cast<Task*>(siblings[i])) {
                show_task(prev->get_id());
                break;
            }
    }
    if (shown_before == id && mActiveTaskId == id)
        mWindow->show_canvas(nullptr);
    update_ops_button();
}

void WindowManager::show_task(int task_id) {
    Tuvi* c = core();
    if (!c)
        return;
    const Task* task = c->get_task(task_id);
    Canvas* canvas = task ? qobject_cast<Canvas*>(task->canvas()) : nullptr;
    if (!canvas) {
        if (task)
            qCDebug(lc_wm) << "show_task: no live canvas for task" << task_id;
        return;
    }
    mActiveTaskId = task_id;
    const bool fullscreen = task->fullscreen();
    if (fullscreen != mTaskBarHidden) {
        mTaskBarHidden = fullscreen;
        layout_view();
    }
    const QSizeF frame = fullscreen ? QSizeF(mView->size()) : QSizeF(mDesktop->size());
    const std::optional<QRectF> region = task->canvas_region();
    const QSizeF content = region ? region->size() : QSizeF(canvas->size());

    if (canvas->resizable()) {
        const QSize min = canvas->min_size();
        if (min.width() > frame.width() || min.height() > frame.height()) {
            canvas->resize(min);
            const double s = std::min(frame.width() / min.width(), frame.height() / min.height());
            const QSizeF size(min.width() * s, min.height() * s);
            mWindow->set_frame(
                QPointF((frame.width() - size.width()) / 2, (frame.height() - size.height()) / 2),
                size, false);
        } else {
            canvas->resize(frame.toSize());
            mWindow->set_frame(QPointF(0, 0), frame, false);
        }
    } else if (!content.isEmpty()) {
        const bool turn = content.width() > content.height() && content.width() > frame.width();
        const QSizeF box_content = turn ? content.transposed() : content;
        const double s =
            std::min(frame.width() / box_content.width(), frame.height() / box_content.height());
        const QSizeF box(box_content.width() * s, box_content.height() * s);
        const QPointF box_origin((frame.width() - box.width()) / 2,
                                 (frame.height() - box.height()) / 2);
        if (turn)
            mWindow->set_frame(box_origin + QPointF(box.width(), 0), box.transposed(), true);
        else
            mWindow->set_frame(box_origin, box, false);
    }
    mWindow->show_canvas(canvas, region);
    mWindow->show();
    mTaskBar->mark_active_task(task_id);
    update_ops_button();
}

Task* WindowManager::active_task() const {
    Tuvi* c = core();
    return c ? c->get_task(mActiveTaskId) : nullptr;
}

void WindowManager::update_ops_button() {
    // Shown only where pressing it does something.
    const Task* task = active_task();
    const bool has_ops =
        task && (task->op(task_keys::KILL).is_valid() || task->op(task_keys::GO_BACK).is_valid());
    mTaskBar->ops_button()->set_spinning(has_ops);
    mTaskBar->ops_button()->setVisible(has_ops);
}

void WindowManager::on_ops_pressed() {
    const Task* task = active_task();
    if (!task)
        return;
    auto fn = task->op(task_keys::KILL);
    if (!fn.is_valid())
        fn = task->op(task_keys::GO_BACK);
    fn.call();
}

void WindowManager::back_request() {
    if (mTaskBarHidden) {
        mTaskBarHidden = false;
        layout_view();
    }
    if (const Task* task = active_task())
        task->op(task_keys::GO_BACK).call();
}

void WindowManager::quit_request() {
    if (Tuvi* c = core())
        c->prepare_quit();
    if (quit)
        quit();
}

bool WindowManager::active_task_takes_escape() const {
    const Task* task = active_task();
    return task &&
           platform::FuncRef::from(task->properties.value(task_keys::TAKES_ESCAPE)).call().toBool();
}

void WindowManager::pick_up_control(QWidget* control, int index) {
    if (!control)
        return;
    RootCanvas* root = mRoot;
    const std::optional<QPointF> pos = root ? root->get_screen_touch_pos(index) : std::nullopt;
    if (!pos || !root->is_screen_touch_down(index)) {
        delete control;
        return;
    }
    if (QWidget* old = mDanglingControls.value(index)) {
        if (old == control) // picked up again: keep it
            mDanglingControls.remove(index);
        else
            delete old;
    }
    control->setParent(mDangling);
    control->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPointF local = mDangling->mapFrom(mDangling->window(), pos->toPoint());
    control->move((local - QPointF(control->width() / 2.0, control->height() / 2.0)).toPoint());
    control->show();
    control->raise();
    mDanglingControls.insert(index, control);
    if (!mInputJoined) {
        mInputJoined = true;
        if (Tuvi* c = core())
            c->enable_canvas_input(this);
        else
            enable_canvas_input(this);
    }
}

QWidget* WindowManager::get_dangling_control(int index) const {
    return mDanglingControls.value(index);
}

void WindowManager::drop_control(int index) {
    QPointer<QWidget> control = mDanglingControls.take(index);
    delete control.data();
    if (mDanglingControls.isEmpty() && mInputJoined) {
        mInputJoined = false;
        if (Tuvi* c = core())
            c->disable_canvas_input(this);
        else
            disable_canvas_input(this);
    }
}

void WindowManager::_canvas_input(const platform::InputEvent& e) {
    using E = platform::InputEvent;
    if (e.kind == E::Key)
        return;
    const int index = e.is_touch() ? e.index : 0;
    QWidget* control = mDanglingControls.value(index);
    if (!control) {
        mDanglingControls.remove(index);
        return;
    }
    const QPointF local = mDangling->mapFrom(mDangling->window(), e.position.toPoint());
    control->move((local - QPointF(control->width() / 2.0, control->height() / 2.0)).toPoint());
    const QRect bar(mTaskBar->mapTo(mTaskBar->window(), QPoint(0, 0)), mTaskBar->size());
    if (!mTaskBar->isHidden() && bar.contains(e.position.toPoint()))
        mTaskBar->select_task_by_pos(e.position);
    if ((e.kind == E::ScreenTouch || e.kind == E::MouseButton) && !e.pressed)
        drop_control(index);
}

void WindowManager::install_root_canvas(QWidget* view) {
    auto* root = new RootCanvas(view, view);
    mRoot = root;
    root->set_logical_parent(this);
    root->on_back_request = [this] { back_request(); };
    root->on_quit_request = [this] { quit_request(); };
    root->on_escape_is_key = [this] { return active_task_takes_escape(); };
    if (auto* rv = qobject_cast<RootView*>(view)) {
        rv->host(mView);
    } else {
        auto* layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(mView);
    }
    mView->show();
}

QObject* WindowManager::view_of(QObject* obj) const { return tuvi::view_of(obj); }

void register_wm_scenes() { platform::register_scene<WindowManager>(scenes::WM); }

} // namespace tuvi
