#include "state_dump.h"

#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_window.h"
#include "tuvi/lib/root_view.h"
#include "tuvi/lib/scroller.h"
#include "tuvi/lib/widget_frame.h"
#include "tuvi/tuvi.h"
#include "tuvi/wm/taskbar.h"
#include "tuvi/wm/window_manager.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <unistd.h>

namespace tuvi_app {

namespace {

int gWakePipe[2] = {-1, -1};

void on_dump_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gWakePipe[1], &byte, 1);
}

QJsonArray rect_json(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// Where a point of the canvas shown by `window` lies in the window's parent: the
// inverse of the window's map_to_canvas.
QPointF canvas_to_parent(const tuvi::CanvasWindow* window, QPointF c) {
    const tuvi::Canvas* canvas = window->get_canvas();
    const QRectF region = window->region().value_or(QRectF(QPointF(0, 0), QSizeF(canvas->size())));
    const QSizeF size = window->window_size();
    const double sx = region.width() > 0 ? size.width() / region.width() : 1.0;
    const double sy = region.height() > 0 ? size.height() / region.height() : 1.0;
    const QPointF d((c.x() - region.x()) * sx, (c.y() - region.y()) * sy);
    // A turned window shows the canvas a quarter turn clockwise.
    return window->origin() + (window->turned() ? QPointF(-d.y(), d.x()) : d);
}

// The bounding rectangle of a rectangle's corners mapped by f.
template <class F> QRectF map_corners(const QRectF& r, F f) {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool first = true;
    for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        const QPointF p = f(corner);
        left = first ? p.x() : std::min(left, p.x());
        top = first ? p.y() : std::min(top, p.y());
        right = first ? p.x() : std::max(right, p.x());
        bottom = first ? p.y() : std::max(bottom, p.y());
        first = false;
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Where a point of the canvas shown by `window` lies on the screen.
QPointF canvas_to_screen(const tuvi::CanvasWindow* window, const QWidget* view, QPointF c) {
    const QPointF in_parent = canvas_to_parent(window, c);
    const QPointF in_view = window->parentWidget()->mapTo(view, in_parent.toPoint());
    return QPointF(view->mapToGlobal(QPoint(0, 0))) + in_view;
}

QRect canvas_rect_to_screen(const tuvi::CanvasWindow* window, const QWidget* view, QRectF r) {
    return map_corners(r, [&](QPointF p) { return canvas_to_screen(window, view, p); })
        .toAlignedRect();
}

// The text a control shows, or nothing for controls without text of their own.
std::optional<QString> shown_text(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text().isEmpty() ? std::nullopt : std::optional<QString>(l->text());
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->echoMode() == QLineEdit::Normal ? e->text() : QString();
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText();
    if (auto* t = qobject_cast<const QPlainTextEdit*>(w))
        return t->toPlainText();
    return std::nullopt;
}

QJsonObject control_json(const QString& cls, const QString& name, const QString& text,
                         const QRect& rect) {
    return {{QStringLiteral("class"), cls},
            {QStringLiteral("name"), name},
            {QStringLiteral("text"), text},
            {QStringLiteral("rect"), rect_json(rect)}};
}

// Maps a rectangle of a content widget into the coordinates of the shown canvas.
using ToCanvas = std::function<QRectF(const QRectF&)>;

// The controls with text below `root`, in tree order. A widget on a panel lives
// in its frame's own canvas: its controls are listed where the frame shows them.
void collect_controls(QWidget* root, const ToCanvas& to_canvas, const tuvi::CanvasWindow* window,
                      const QWidget* view, QJsonArray& out) {
    const QWidget* focus = root->focusWidget();
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (!w->isVisibleTo(root) || w->size().isEmpty())
            continue;
        // The part left inside the parents' areas (a list scrolled away is cut).
        QRect area(w->mapTo(root, QPoint(0, 0)), w->size());
        for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
            area &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
        area &= root->rect();
        if (area.isEmpty())
            continue;
        const auto to_screen = [&](const QRectF& r) {
            return canvas_rect_to_screen(window, view, to_canvas(r));
        };
        if (auto* frame = qobject_cast<tuvi::WidgetFrame*>(w)) {
            const tuvi::Canvas* inner = frame->frame_canvas();
            if (inner && inner->content()) {
                const QPointF at = w->mapTo(root, QPoint(0, 0));
                const QTransform t = frame->frame_to_container();
                collect_controls(
                    inner->content(),
                    [to_canvas, at, t](const QRectF& r) {
                        return to_canvas(t.mapRect(r).translated(at));
                    },
                    window, view, out);
            }
            continue;
        }
        // A window inside the content that shows a canvas of its own (a panel's
        // stage, fitted into its area): its controls are listed where it shows them.
        if (auto* inner_window = qobject_cast<tuvi::CanvasWindow*>(w)) {
            const tuvi::Canvas* inner = inner_window->get_canvas();
            if (inner && inner->content() && inner_window->parentWidget()) {
                const QPointF at = inner_window->parentWidget()->mapTo(root, QPoint(0, 0));
                collect_controls(
                    inner->content(),
                    [to_canvas, at, inner_window](const QRectF& r) {
                        return to_canvas(map_corners(
                            r, [&](QPointF p) { return canvas_to_parent(inner_window, p) + at; }));
                    },
                    window, view, out);
            }
            continue;
        }
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect r(w->mapTo(root, tabs->tabRect(i).topLeft()), tabs->tabRect(i).size());
                QJsonObject tab = control_json(QStringLiteral("tab"), w->objectName(),
                                               tabs->tabText(i), to_screen(r & area));
                tab.insert(QStringLiteral("current"), i == tabs->currentIndex());
                out.append(tab);
            }
            continue;
        }
        const std::optional<QString> text = shown_text(w);
        if (!text)
            continue;
        QJsonObject c = control_json(QString::fromLatin1(w->metaObject()->className()),
                                     w->objectName(), *text, to_screen(area));
        c.insert(QStringLiteral("enabled"), w->isEnabled());
        if (w == focus)
            c.insert(QStringLiteral("focus"), true);
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
            c.insert(QStringLiteral("checked"), b->isChecked());
        out.append(c);
    }
}

QJsonArray canvas_controls(const tuvi::CanvasWindow* window, const QWidget* view) {
    QJsonArray out;
    const tuvi::Canvas* canvas = window->get_canvas();
    if (canvas && canvas->content())
        collect_controls(
            canvas->content(), [](const QRectF& r) { return r; }, window, view, out);
    return out;
}

QRect screen_rect(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QJsonObject state_json(const tuvi::RootView* view, int seq) {
    QJsonObject top{{QStringLiteral("seq"), seq},
                    {QStringLiteral("pid"), qint64(QCoreApplication::applicationPid())},
                    {QStringLiteral("view"), rect_json(screen_rect(view))}};
    auto* core = tuvi::core();
    auto* wm = core ? qobject_cast<tuvi::WindowManager*>(core->gui()) : nullptr;
    if (!wm)
        return top;
    top.insert(QStringLiteral("active_task"), wm->active_task_id());
    tuvi::TaskBar* bar = wm->taskbar();
    top.insert(QStringLiteral("taskbar_visible"), bar->isVisible());
    top.insert(QStringLiteral("ops_button"), rect_json(screen_rect(bar->ops_button())));
    QJsonArray tasks;
    for (auto it = core->get_task_list().cbegin(); it != core->get_task_list().cend(); ++it) {
        const tuvi::Task* task = it.value();
        QJsonObject t{{QStringLiteral("id"), task->get_id()},
                      {QStringLiteral("name"), task->name()},
                      {QStringLiteral("parent"), task->get_parent_task_id()},
                      {QStringLiteral("type"), task->type()}};
        // The part of the item that the bar's scroller shows, if any, and where
        // the whole item lies (beyond the bar's edges while scrolled away).
        if (tuvi::TaskBarItem* item = bar->item_for(task->get_id()); item && item->isVisible()) {
            const QRect whole = screen_rect(item->button());
            t.insert(QStringLiteral("item_whole"), rect_json(whole));
            if (const QRect shown = whole & screen_rect(bar->items_scroller()); !shown.isEmpty())
                t.insert(QStringLiteral("item"), rect_json(shown));
        }
        tasks.append(t);
    }
    top.insert(QStringLiteral("tasks"), tasks);
    const tuvi::CanvasWindow* window = wm->window();
    if (window->has_canvas()) {
        top.insert(QStringLiteral("window"), rect_json(screen_rect(window)));
        top.insert(QStringLiteral("controls"), canvas_controls(window, view));
    }
    return top;
}

} // namespace

void install_state_dump(tuvi::RootView* view, const QString& path) {
    if (::pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(gWakePipe[0], QSocketNotifier::Read, view);
    QPointer<tuvi::RootView> guard(view);
    QObject::connect(notifier, &QSocketNotifier::activated, view, [guard, path] {
        static int seq = 0;
        char buf[64];
        while (::read(gWakePipe[0], buf, sizeof buf) > 0) {
        }
        if (!guard)
            return;
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QJsonDocument(state_json(guard, ++seq)).toJson(QJsonDocument::Compact));
            f.commit();
        }
    });
    struct sigaction sa = {};
    sa.sa_handler = on_dump_signal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, nullptr);
}

} // namespace tuvi_app
