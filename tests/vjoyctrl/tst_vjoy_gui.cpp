#include "tuvi/logger/logger_module.h"
#include "tuvi/tst_canvas_support.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/lib/scroller.h"
#include "vjoyctrl/open_connection_dialog.h"
#include "vjoyctrl/status_panel.h"
#include "vjoyctrl/vjoy_client.h"
#include "vjoyctrl/vjoyctrl.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace tuvi_test;
namespace theme = tuvi::canvas_style;

// The vJoy client's dialog on the task's canvas, on a phone-sized screen.
class TstVjoyGui : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dialog_is_shown_on_the_canvas();
    void cancel_tapped_ends_the_client();
    void long_status_wraps_whole_and_scrolls();
};

void TstVjoyGui::initTestCase() {
    tuvi::register_scenes();
    tuvi::register_logger_scenes();
    vjoyctrl::register_scenes();
}

void TstVjoyGui::dialog_is_shown_on_the_canvas() {
    Shell shell;
    shell.view->fit_to_screen({1280, 800});
    auto* c = qobject_cast<vjoyctrl::VjoyClient*>(shell.core()->spawn_module(QStringLiteral("vjoy_client")));
    QVERIFY(c);
    shell.wm->show_task(c->task_id());
    QCoreApplication::processEvents();
    auto* window = shell.wm->window();
    QCOMPARE(window->get_canvas(), c->canvas());

    const QImage image = shell.view->grab().toImage();
    const QRect desktop(shell.wm->desktop()->mapTo(shell.view, QPoint(0, 0)), shell.wm->desktop()->size());
    vjoyctrl::OpenConnectionDialog* d = c->dialog();
    struct Spot {
        QWidget* control;
        QPoint at; // clear of text
        QColor colour;
    };
    const QList<Spot> spots{
        {d->address_edit(), {d->address_edit()->width() - 6, d->address_edit()->height() / 2}, theme::FIELD},
        {d->port_edit(), {d->port_edit()->width() - 6, d->port_edit()->height() / 2}, theme::FIELD},
        {d->connect_button(), {6, d->connect_button()->height() / 2}, theme::CONTROL},
        {d->cancel_button(), {6, d->cancel_button()->height() / 2}, theme::CONTROL},
    };
    for (const Spot& s : spots) {
        const QString name = s.control->objectName();
        QVERIFY2(s.control->isVisible(), qPrintable(name));
        QVERIFY2(s.control->height() >= theme::MIN_CONTROL_HEIGHT, qPrintable(name));
        const QPoint at = control_in_view(window, shell.view, s.control, s.at).toPoint();
        QVERIFY2(desktop.contains(at), qPrintable(name));
        QVERIFY2(shell.view->screen()->geometry().contains(shell.view->mapToGlobal(at)), qPrintable(name));
        QVERIFY2(near_colour(image.pixelColor(at), s.colour), qPrintable(name + QLatin1Char(' ') + image.pixelColor(at).name()));
    }

    // A tap where the address field is drawn focuses it.
    const QPointF at = control_in_view(window, shell.view, d->address_edit(), spots[0].at);
    shell.root()->handle_event(touch(0, at, true));
    shell.root()->handle_event(touch(0, at, false));
    QVERIFY(d->address_edit()->hasFocus());
}

// Cancel ends the client from inside its own button's event: the task and the
// client's logger go at once, the client, its canvas and the logger at the end of
// the frame (memcheck sees any use after that).
void TstVjoyGui::cancel_tapped_ends_the_client() {
    Shell shell;
    QPointer<vjoyctrl::VjoyClient> c =
        qobject_cast<vjoyctrl::VjoyClient*>(shell.core()->spawn_module(QStringLiteral("vjoy_client")));
    QVERIFY(c);
    QPointer<QObject> canvas = c->canvas();
    QPointer<QObject> logger = c->logger();
    QVERIFY(logger);
    const int task = c->task_id();
    const int tasks_before = int(shell.core()->get_task_list().size());
    shell.wm->show_task(task);
    QCOMPARE(shell.wm->window()->get_canvas(), canvas.data());
    QPushButton* cancel = c->dialog()->cancel_button();
    const QPointF at = control_in_view(shell.wm->window(), shell.view, cancel, cancel->rect().center());
    shell.root()->handle_event(touch(0, at, true));
    shell.root()->handle_event(touch(0, at, false));
    QVERIFY(!shell.core()->get_task(task));
    QCOMPARE(int(shell.core()->get_task_list().size()), tasks_before - 2); // and the logger's
    QVERIFY(shell.wm->window()->get_canvas() != canvas.data());
    QVERIFY(c && canvas);
    shell.fixture->engine().flush_end_of_frame();
    QVERIFY(c.isNull() && canvas.isNull() && logger.isNull());
    // The shell goes on taking input.
    shell.root()->handle_event(touch(0, at, true));
    shell.root()->handle_event(touch(0, at, false));
}

// A long state wraps with every line inside its label, and controllers that need
// more than the screen scroll instead of being cut.
void TstVjoyGui::long_status_wraps_whole_and_scrolls() {
    Shell shell;
    shell.view->fit_to_screen({480, 800});
    auto* c = qobject_cast<vjoyctrl::VjoyClient*>(shell.core()->spawn_module(QStringLiteral("vjoy_client")));
    QVERIFY(c);
    shell.wm->show_task(c->task_id());
    vjoyctrl::StatusPanel* panel = c->status_panel();
    c->dialog()->hide();
    panel->show();
    panel->set_state(QStringLiteral("Could not connect to 127.0.0.1:6000: connection refused. Is the vJoy "
                                    "server running?"),
                     true);
    QStringList lines;
    for (int i = 1; i <= 16; ++i)
        lines << QStringLiteral("vJoy %1: axes axis_x, axis_y, axis_z, axis_x_rot, axis_y_rot, "
                                "axis_z_rot, 32 buttons")
                     .arg(i);
    panel->set_controllers(lines, true);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        shell.fixture->engine().step_frame();
    }
    QLabel* state = panel->state_label();
    QVERIFY(state->isVisible());
    QVERIFY2(state->height() >= state->heightForWidth(state->width()),
             qPrintable(QString::number(state->height())));
    QLabel* controllers = panel->controllers_label();
    QVERIFY(controllers->height() >= controllers->heightForWidth(controllers->width()));
    // The holder is as tall as its text; the scroller shows its top and scrolls to its end.
    tuvi::ScrollerContainer* scroller = c->gui()->status_scroller();
    QWidget* holder = scroller->content();
    QVERIFY(scroller->isVisible());
    QVERIFY2(holder->height() > scroller->height(),
             qPrintable(QString::number(holder->height()) + QLatin1Char(' ') +
                        QString::number(scroller->height())));
    QCOMPARE(holder->y(), 0);
    scroller->scroll({0, -100000});
    QCOMPARE(holder->y() + holder->height(), scroller->height());
    // Back to the dialog: the scroller goes with the panel.
    panel->hide();
    QVERIFY(scroller->isHidden());
}

TUVI_TEST_MAIN_ON_SCREEN(TstVjoyGui, 480, 800)
#include "tst_vjoy_gui.moc"
