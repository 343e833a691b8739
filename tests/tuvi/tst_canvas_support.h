#pragma once

#include "platform/groups.h"
#include "platform/input_event.h"
#include "support/core_fixture.h"
#include "support/input_events.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_window.h"
#include "tuvi/lib/input_dispatch.h"
#include "tuvi/lib/root_canvas.h"
#include "tuvi/lib/root_view.h"
#include "tuvi/wm/window_manager.h"

#include <QGraphicsProxyWidget>
#include <QWidget>
#include <functional>
#include <memory>

namespace tuvi_test {

// Records the events a group member receives.
class Recorder : public QObject, public tuvi::CanvasInputReceiver {
  public:
    explicit Recorder(const QString& name, QObject* parent = nullptr) : QObject(parent) {
        setObjectName(name);
    }
    QList<platform::InputEvent> events;
    std::function<void(const platform::InputEvent&)> on_event;
    void _canvas_input(const platform::InputEvent& e) override {
        events.append(e);
        if (on_event)
            on_event(e);
    }
};

// A started core whose top-level view is a root view with the window manager
// in it; the view is shown offscreen at the given size.
struct Shell {
    explicit Shell(QSize view_size = {480, 864}, const QString& resources = {}) {
        tuvi::register_wm_scenes();
        fixture = std::make_unique<CoreFixture>(
            resources.isEmpty() ? source_path(QStringLiteral("resources")) : resources, false);
        view = new tuvi::RootView;
        view->resize(view_size);
        view->show();
        fixture->core()->start(view);
        wm = qobject_cast<tuvi::WindowManager*>(fixture->core()->gui());
        wm->quit = [this] { ++quits; };
    }
    ~Shell() {
        fixture.reset();
        delete view;
    }
    tuvi::Tuvi* core() const { return fixture->core(); }
    tuvi::RootCanvas* root() const { return tuvi::RootCanvas::instance(); }

    std::unique_ptr<CoreFixture> fixture;
    tuvi::RootView* view = nullptr;
    tuvi::WindowManager* wm = nullptr;
    int quits = 0;
};

// A canvas holding a plain form of the given size.
inline tuvi::Canvas* make_canvas(QObject* parent, QSize size, bool resizable = true) {
    auto* c = new tuvi::Canvas(parent);
    auto* form = new QWidget;
    form->resize(size);
    c->set_content(form);
    c->set_resizable(resizable);
    return c;
}

} // namespace tuvi_test

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace tuvi_test {

// Makes the offscreen platform of the next QApplication have one screen of `size`.
inline void use_offscreen_screen(QSize size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screens.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(QStringLiteral(
                "{\"screens\":[{\"name\":\"test\",\"x\":0,\"y\":0,\"width\":%1,\"height\":%2,"
                "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}],\"windowFrameMargins\":false}")
                .arg(size.width())
                .arg(size.height())
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + path.toLocal8Bit());
}

// Each channel within `tolerance`.
inline bool near_colour(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Where a point of a canvas's content appears in the view that holds `window`
// (an upright window showing the whole canvas).
inline QPointF canvas_to_view(const tuvi::CanvasWindow* window, QWidget* view, QPointF canvas_pos) {
    const tuvi::Canvas* c = window->get_canvas();
    const double sx = window->window_size().width() / c->size().width();
    const double sy = window->window_size().height() / c->size().height();
    const QPointF origin = window->parentWidget()->mapTo(view, window->origin().toPoint());
    return origin + QPointF(canvas_pos.x() * sx, canvas_pos.y() * sy);
}

// The point `at` of `control` (in its own coordinates) in the view; a control of
// a canvas shown by an upright window inside another canvas is mapped out
// through that window first.
inline QPointF control_in_view(const tuvi::CanvasWindow* window, QWidget* view, QWidget* control,
                               QPointF at) {
    QWidget* top = control->window();
    QPointF p = QPointF(control->mapTo(top, QPoint(0, 0))) + at;
    while (top != window->get_canvas()->content()) {
        QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
        auto* canvas = proxy ? qobject_cast<tuvi::Canvas*>(proxy->scene()) : nullptr;
        if (!canvas || canvas->displays().isEmpty())
            break;
        const tuvi::CanvasWindow* inner = canvas->displays().first();
        const QRectF r = inner->region().value_or(QRectF(QPointF(0, 0), QSizeF(canvas->size())));
        const QPointF in_parent =
            inner->origin() + QPointF((p.x() - r.left()) * inner->window_size().width() / r.width(),
                                      (p.y() - r.top()) * inner->window_size().height() / r.height());
        QWidget* parent = inner->parentWidget();
        top = parent->window();
        p = QPointF(parent->mapTo(top, QPoint(0, 0))) + in_parent;
    }
    return canvas_to_view(window, view, p);
}

} // namespace tuvi_test

// A test main whose offscreen platform has one screen of W by H pixels.
#define TUVI_TEST_MAIN_ON_SCREEN(TestObject, W, H)                                                 \
    int main(int argc, char** argv) {                                                              \
        tuvi_test::use_offscreen_screen(QSize(W, H));                                              \
        QApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
