// The VNC viewer driven by fingers against a real Xtigervnc server, at a
// phone's and a desktop's view size: each gesture of each touch mode, as
// touches through the root canvas, gives exactly the buttons an xev window on
// the remote desktop reports, every press with its release.
#include "orvel_vnc/connection.h"
#include "orvel_vnc/fb_viewer.h"
#include "orvel_vnc/keys_bar.h"
#include "orvel_vnc/main_dialog.h"
#include "orvel_vnc/options_dialog.h"
#include "orvel_vnc/orvel_vnc.h"
#include "orvel_vnc/orvel_vnc_module.h"
#include "orvel_vnc/rfb_client_gui.h"
#include "orvel_vnc/text_input.h"
#include "orvel_vnc/vnc_settings.h"
#include "rfb_relay.h"
#include "support/pump.h"
#include "support/xtigervnc_server.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/tst_canvas_support.h"

#include <QInputMethodEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QtTest>

using namespace tuvi_test;
using C = orvel_vnc::Connection;
using orvel_vnc::TouchMode;

namespace {
constexpr int WIDTH = 640, HEIGHT = 400;

// The button and key events of an xev window, as "+b1" / "-b1" and "+Escape" /
// "-Escape". The server owns and stops the xev process.
class XevLog {
  public:
    bool start(XtigervncServer& server) {
        mXev = server.start_x(
            QStringLiteral("stdbuf"),
            {QStringLiteral("-oL"), QStringLiteral("xev"), QStringLiteral("-event"),
             QStringLiteral("button"), QStringLiteral("-event"), QStringLiteral("keyboard"),
             QStringLiteral("-geometry"), QStringLiteral("%1x%2+0+0").arg(WIDTH).arg(HEIGHT)});
        return mXev != nullptr;
    }
    QStringList events() {
        mPending += mXev->readAllStandardOutput();
        static const QRegularExpression kind(
            QStringLiteral("^(ButtonPress|ButtonRelease|KeyPress|KeyRelease) event"));
        static const QRegularExpression button(QStringLiteral("button (\\d+), same_screen"));
        static const QRegularExpression keysym(
            QStringLiteral("keycode (\\d+) \\(keysym 0x[0-9a-fA-F]+, ([^)]+)\\)"));
        qsizetype nl;
        while ((nl = mPending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(mPending.left(nl));
            mPending.remove(0, nl + 1);
            if (const auto m = kind.match(line); m.hasMatch()) {
                mKind = m.captured(1);
                continue;
            }
            const QChar sign =
                mKind.endsWith(QLatin1String("Press")) ? QLatin1Char('+') : QLatin1Char('-');
            if (const auto m = button.match(line);
                m.hasMatch() && mKind.startsWith(QLatin1String("Button"))) {
                mEvents << sign + QStringLiteral("b") + m.captured(1);
                mKind.clear();
            } else if (const auto k = keysym.match(line);
                       k.hasMatch() && mKind.startsWith(QLatin1String("Key"))) {
                // A release is named as its press was (xev names it by the modifiers of the
                // moment).
                const int code = k.captured(1).toInt();
                QString name = k.captured(2);
                if (sign == QLatin1Char('+'))
                    mPressed.insert(code, name);
                else if (const QString p = mPressed.take(code); !p.isEmpty())
                    name = p;
                mEvents << sign + name;
                mKind.clear();
            }
        }
        return mEvents;
    }
    void clear() {
        events();
        mEvents.clear();
    }

  private:
    QProcess* mXev = nullptr;
    QByteArray mPending;
    QString mKind;
    QStringList mEvents;
    QHash<int, QString> mPressed;
};

// A gesture: fingers down at offsets from the viewer's centre, moved together
// by `travel` in steps, held for `hold` seconds, lifted; `again` puts the
// first finger down again (tap and a half) before the travel.
struct Gesture {
    QList<QPointF> fingers;
    QPointF travel;
    double hold = 0;
    bool again = false;
    double spread = 0; // the first finger moves this far left, the others right
};
platform::InputEvent vnc_key(int qt_key, const QString& text, bool pressed) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Key;
    e.key = qt_key;
    e.text = text;
    e.pressed = pressed;
    return e;
}
} // namespace

Q_DECLARE_METATYPE(Gesture)

class VncTouchE2e : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void gestures_give_exactly_their_buttons_data();
    void gestures_give_exactly_their_buttons();
    void a_mouse_is_a_mouse_in_every_mode();
    void keys_bar_sequences_data();
    void keys_bar_sequences();
    void input_method_text_arrives_as_keysyms();
    void view_only_sends_no_input_message_on_the_wire();

  private:
    // A viewer of this size on the server (port 0) or on a relay's port; a
    // view-only one has the host saved as view-only before it connects.
    bool open_viewer(QSize view_size, int port = 0, bool view_only = false);
    template <class P> bool pump(P pred, double seconds = 20) {
        return tuvi_test::pump_real_time(shell->fixture->engine(), pred, seconds);
    }
    void wait(double seconds) {
        pump([] { return false; }, seconds);
    }
    QPointF at(QPointF offset) const {
        orvel_vnc::FbViewer* v = module->gui()->fb_viewer();
        return control_in_view(shell->wm->window(), shell->view, v,
                               QPointF(v->width() / 2.0, v->height() / 2.0) + offset);
    }
    void perform(const Gesture& g);
    void tap_control(QWidget* control) {
        const QPointF p = control_in_view(shell->wm->window(), shell->view, control,
                                          QRectF(control->rect()).center());
        shell->root()->handle_event(touch(0, p, true));
        shell->root()->handle_event(touch(0, p, false));
        wait(0.02);
    }

    XtigervncServer server;
    XevLog xev;
    QSize viewSize;
    int viewPort = 0;
    std::unique_ptr<Shell> shell;
    orvel_vnc::OrvelVncModule* module = nullptr;
};

void VncTouchE2e::initTestCase() {
    tuvi::register_scenes();
    tuvi::services::register_scenes();
    orvel_vnc::register_scenes();
    XtigervncServer::Options o;
    o.width = WIDTH;
    o.height = HEIGHT;
    QVERIFY(server.start(o));
    QVERIFY(xev.start(server));
    const QString id = server.run_x(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--sync"),
                                     QStringLiteral("--name"), QStringLiteral("^Event Tester$")});
    QVERIFY2(!id.isEmpty() && !id.contains(QLatin1String("timeout")), qPrintable(id));
    server.run_x(QStringLiteral("xdotool"),
                 {QStringLiteral("windowfocus"), id.section(QLatin1Char('\n'), 0, 0)});
}

void VncTouchE2e::cleanupTestCase() {
    shell.reset();
    server.stop();
}

bool VncTouchE2e::open_viewer(QSize size, int port, bool view_only) {
    if (port == 0)
        port = server.port();
    if (shell && size == viewSize && port == viewPort)
        return true;
    module = nullptr;
    shell.reset();
    viewSize = size;
    viewPort = port;
    shell = std::make_unique<Shell>(size);
    if (view_only &&
        !orvel_vnc::VncSettingsFile(orvel_vnc::VncSettingsFile::default_path())
             .save_view_only(
                 orvel_vnc::VncSettingsFile::host_key(QStringLiteral("127.0.0.1"), port), true)) {
        qWarning() << "view-only not saved";
        return false;
    }
    if (!shell->core()->open(QStringLiteral("rfb://127.0.0.1::%1").arg(port))) {
        qWarning() << "open failed";
        return false;
    }
    module = qobject_cast<orvel_vnc::OrvelVncModule*>(shell->core()->get_modules().last());
    if (!module) {
        qWarning() << "no module" << shell->core()->get_modules();
        return false;
    }
    orvel_vnc::RfbClientGui* gui = module->gui();
    const bool ok = pump([&] {
        return gui->current_dialog() == QLatin1String("main_dialog") &&
               gui->fb_viewer()->has_desktop_texture();
    });
    if (!ok)
        qWarning() << gui->current_dialog() << module->connection()->get_connection_state()
                   << module->connection()->get_error();
    return ok;
}

void VncTouchE2e::perform(const Gesture& g) {
    tuvi::RootCanvas* root = shell->root();
    const int n = int(g.fingers.size());
    for (int i = 0; i < n; ++i)
        root->handle_event(touch(i, at(g.fingers[i]), true));
    if (g.again) {
        root->handle_event(touch(0, at(g.fingers[0]), false));
        wait(0.05);
        root->handle_event(touch(0, at(g.fingers[0]), true));
    }
    if (g.hold > 0)
        wait(g.hold);
    constexpr int STEPS = 10;
    auto end = [&](int i, double part) {
        const QPointF apart(i == 0 ? -g.spread : g.spread, 0);
        return g.fingers[i] + (g.travel + apart) * part;
    };
    for (int s = 1; s <= STEPS && (!g.travel.isNull() || g.spread != 0); ++s) {
        for (int i = 0; i < n; ++i)
            root->handle_event(drag(i, at(end(i, double(s) / STEPS))));
        wait(0.01);
    }
    for (int i = 0; i < n; ++i)
        root->handle_event(touch(i, at(end(i, 1)), false));
}

void VncTouchE2e::gestures_give_exactly_their_buttons_data() {
    QTest::addColumn<QSize>("view");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QString>("expected");
    const QPointF o(0, 0), right(40, 0), far(80, 0);
    for (QSize view : {QSize(480, 800), QSize(1280, 800)}) {
        const QString size = QStringLiteral("%1x%2 ").arg(view.width()).arg(view.height());
        auto row = [&](const char* name, TouchMode mode, const Gesture& g, const char* expected) {
            QTest::newRow(qPrintable(size + QLatin1String(name)))
                << view << int(mode) << g << QString::fromLatin1(expected);
        };
        const TouchMode D = TouchMode::Direct, T = TouchMode::Touchpad;
        row("direct tap", D, {{o}, {}}, "+b1 -b1");
        row("direct long press", D, {{o}, {}, 0.8}, "+b3 -b3");
        row("direct long press and drag", D, {{o}, {30, 20}, 0.8}, "+b1 -b1");
        row("direct drag moves only", D, {{o}, {30, 20}}, "");
        row("direct two-finger tap", D, {{o, right}, {}}, "+b3 -b3");
        row("direct three-finger tap", D, {{o, right, far}, {}}, "+b2 -b2");
        row("direct two-finger drag down", D, {{o, right}, {0, 50}}, "+b4 -b4 +b4 -b4");
        row("direct two-finger drag left", D, {{o, {0, 40}}, {-45, 0}}, "+b7 -b7 +b7 -b7");
        row("direct pinch", D, {{o, right}, {}, 0, false, 30}, "");
        row("touchpad tap", T, {{o}, {}}, "+b1 -b1");
        row("touchpad two-finger tap", T, {{o, right}, {}}, "+b3 -b3");
        row("touchpad three-finger tap", T, {{o, right, far}, {}}, "+b2 -b2");
        row("touchpad two-finger drag up", T, {{o, right}, {0, -50}}, "+b5 -b5 +b5 -b5");
        row("touchpad tap and a half drag", T, {{o}, {30, 0}, 0, true}, "+b1 -b1");
        row("touchpad move", T, {{o}, {-30, 10}}, "");
    }
}

void VncTouchE2e::gestures_give_exactly_their_buttons() {
    QFETCH(QSize, view);
    QFETCH(int, mode);
    QFETCH(Gesture, gesture);
    QFETCH(QString, expected);
    QVERIFY(open_viewer(view));
    orvel_vnc::RfbClientGui* gui = module->gui();
    orvel_vnc::FbViewer* v = gui->fb_viewer();
    // Chosen in the options dialog and saved for the host.
    if (v->touch_mode() != TouchMode(mode)) {
        gui->options_dialog()->touch_mode_buttons()[mode]->click();
        QCOMPARE(v->touch_mode(), TouchMode(mode));
        const orvel_vnc::VncSettingsFile f(orvel_vnc::VncSettingsFile::default_path());
        QCOMPARE(f.load_touch_mode(orvel_vnc::VncSettingsFile::host_key(QStringLiteral("127.0.0.1"),
                                                                        server.port())),
                 TouchMode(mode));
    }
    v->set_zoom(1.0);
    v->set_view_centre(QPointF(WIDTH / 2.0, HEIGHT / 2.0));
    xev.clear();
    // A touchpad tap is sent once no second tap can follow.
    perform(gesture);
    const int count = expected.isEmpty() ? 0 : int(expected.count(QLatin1Char(' '))) + 1;
    pump([&] { return xev.events().size() >= count; }, 5);
    wait(0.5);
    qInfo().noquote() << "xev:" << xev.events().join(QLatin1Char(' '));
    QCOMPARE(xev.events().join(QLatin1Char(' ')), expected);
    QCOMPARE(module->connection()->get_button_mask(), 0);
    QVERIFY(v->gestures().idle());
}

void VncTouchE2e::a_mouse_is_a_mouse_in_every_mode() {
    QVERIFY(open_viewer({1280, 800}));
    orvel_vnc::FbViewer* v = module->gui()->fb_viewer();
    tuvi::CanvasWindow* w = shell->wm->window();
    const QPointF local = QPointF(w->mapFrom(shell->view, at({20, 10}).toPoint()));
    for (TouchMode mode : {TouchMode::Classic, TouchMode::Direct, TouchMode::Touchpad}) {
        module->gui()->set_touch_mode(mode);
        xev.clear();
        for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
            QMouseEvent press(QEvent::MouseButtonPress, local, local, b, b, Qt::NoModifier);
            QApplication::sendEvent(w, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, local, local, b, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(w, &release);
        }
        for (int delta : {120, -120}) {
            QWheelEvent wheel(local, local, QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &wheel);
        }
        // Ctrl with the wheel zooms and sends nothing.
        const double zoom = v->zoom();
        QWheelEvent ctrl(local, local, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &ctrl);
        QVERIFY(v->zoom() > zoom);
        v->set_zoom(1.0);
        const QString expected = QStringLiteral("+b3 -b3 +b2 -b2 +b4 -b4 +b5 -b5");
        pump([&] { return xev.events().size() >= 8; }, 5);
        wait(0.3);
        qInfo().noquote() << "xev:" << xev.events().join(QLatin1Char(' '));
        QCOMPARE(xev.events().join(QLatin1Char(' ')), expected);
    }
}

void VncTouchE2e::keys_bar_sequences_data() {
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QStringList>("taps"); // key labels, and "type:c" for a typed key
    QTest::addColumn<QString>("expected");
    for (QSize view : {QSize(480, 800), QSize(1280, 800)}) {
        const QString size = QStringLiteral("%1x%2 ").arg(view.width()).arg(view.height());
        auto row = [&](const char* name, const QStringList& taps, const char* expected) {
            QTest::newRow(qPrintable(size + QLatin1String(name)))
                << view << taps << QString::fromLatin1(expected);
        };
        row("Ctrl latched and c typed", {QStringLiteral("Ctrl"), QStringLiteral("type:c")},
            "+Control_L +c -c -Control_L");
        row("Ctrl+Alt+Del", {QStringLiteral("Ctrl+Alt+Del")},
            "+Control_L +Alt_L +Delete -Delete -Alt_L -Control_L");
        row("Ctrl latched for one key only",
            {QStringLiteral("Ctrl"), QStringLiteral("Esc"), QStringLiteral("Tab")},
            "+Control_L +Escape -Escape -Control_L +Tab -Tab");
        row("Shift locked over two keys",
            {QStringLiteral("Shift"), QStringLiteral("Shift"), QStringLiteral("Home"),
             QStringLiteral("End"), QStringLiteral("Shift"), QStringLiteral("PgDn")},
            "+Shift_L +Home -Home -Shift_L +Shift_L +End -End -Shift_L +Next -Next");
        row("F12 at the end of the row", {QStringLiteral("F12")}, "+F12 -F12");
    }
}

void VncTouchE2e::keys_bar_sequences() {
    QFETCH(QSize, view);
    QFETCH(QStringList, taps);
    QFETCH(QString, expected);
    QVERIFY(open_viewer(view));
    orvel_vnc::MainDialog* md = module->gui()->main_dialog();
    module->gui()->set_touch_mode(TouchMode::Direct);
    if (!md->keys_bar()->isVisible()) {
        tap_control(md->keys_button());
        QVERIFY(pump([&] { return md->keys_bar()->isVisible(); }, 2));
    }
    xev.clear();
    for (const QString& t : taps) {
        if (t.startsWith(QLatin1String("type:"))) {
            const QString ch = t.mid(5);
            const int key = ch.toUpper()[0].unicode();
            shell->root()->handle_event(vnc_key(key, ch, true));
            shell->root()->handle_event(vnc_key(key, ch, false));
            continue;
        }
        QPushButton* b = md->keys_bar()->key_button(t);
        QVERIFY2(b, qPrintable(t));
        // A key out of sight is scrolled to, as a finger would.
        md->keys_bar()->findChild<QScrollArea*>()->ensureWidgetVisible(b);
        wait(0.05);
        tap_control(b);
    }
    const int count = int(expected.count(QLatin1Char(' '))) + 1;
    pump([&] { return xev.events().size() >= count; }, 5);
    wait(0.4);
    qInfo().noquote() << "xev:" << xev.events().join(QLatin1Char(' '));
    QCOMPARE(xev.events().join(QLatin1Char(' ')), expected);
    QVERIFY(!md->keys_bar()->modifiers().any());
}

// Text an input method commits, typed through the keyboard button: one key per
// character, Unicode keysyms beyond Latin-1, each pressed and released.
void VncTouchE2e::input_method_text_arrives_as_keysyms() {
    QVERIFY(open_viewer(QSize(480, 800)));
    orvel_vnc::MainDialog* md = module->gui()->main_dialog();
    tap_control(md->toggle_keyboard());
    QVERIFY(md->text_input()->active());
    xev.clear();
    QInputMethodEvent e;
    e.setCommitString(QStringLiteral("\u00e9\u20ac\u6f22"));
    QObject* to = QGuiApplication::focusObject();
    QCoreApplication::sendEvent(to ? to : md, &e);
    const QString expected = QStringLiteral("+eacute -eacute +EuroSign -EuroSign +U6F22 -U6F22");
    pump([&] { return xev.events().size() >= 6; }, 5);
    wait(0.4);
    qInfo().noquote() << "xev:" << xev.events().join(QLatin1Char(' '));
    QCOMPARE(xev.events().join(QLatin1Char(' ')), expected);
    tap_control(md->toggle_keyboard());
    QVERIFY(!md->text_input()->active());
}

// Through a relay on loopback that records the client's message types: a
// view-only session sends update requests and no KeyEvent (4), PointerEvent (5)
// or ClientCutText (6), whatever the user does and whatever the server's
// clipboard asks; the same relay sees them once view-only is off.
void VncTouchE2e::view_only_sends_no_input_message_on_the_wire() {
    RfbRelay relay;
    QVERIFY(relay.start(server.port()));
    QVERIFY(open_viewer(QSize(480, 800), relay.port(), true));
    orvel_vnc::Connection* c = module->connection();
    QVERIFY(c->view_only());
    orvel_vnc::MainDialog* md = module->gui()->main_dialog();
    auto user_does_everything = [&] {
        module->gui()->set_touch_mode(TouchMode::Direct);
        Gesture tap, two_finger_tap;
        tap.fingers = {QPointF(0, 0)};
        two_finger_tap.fingers = {QPointF(-20, 0), QPointF(20, 0)};
        perform(tap);
        perform(two_finger_tap);
        tap_control(md->remote_button(1));
        shell->root()->handle_event(vnc_key('A', QStringLiteral("a"), true));
        shell->root()->handle_event(vnc_key('A', QStringLiteral("a"), false));
        if (!md->keys_bar()->isVisible())
            tap_control(md->keys_button());
        tap_control(md->keys_bar()->key_button(QStringLiteral("Esc")));
        tap_control(md->toggle_keyboard());
        QInputMethodEvent e;
        e.setCommitString(QStringLiteral("t"));
        QCoreApplication::sendEvent(md, &e);
        tap_control(md->toggle_keyboard());
        c->send_clipboard(QStringLiteral("ours"));
        // The server's clipboard changes: its notify asks for a request.
        server.run_x(QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("printf theirs | xclip -selection clipboard -i -l 1")});
        wait(1.0);
    };
    QVERIFY(pump([&] { return relay.types().contains(3); }, 5));
    user_does_everything();
    const QList<int> viewing = relay.types();
    qInfo() << "view-only client message types:" << viewing;
    QVERIFY(!viewing.contains(-1));
    for (int type : {4, 5, 6})
        QVERIFY2(!viewing.contains(type), qPrintable(QString::number(type)));
    QVERIFY(viewing.contains(3));
    // Control: the relay sees input once view-only is off.
    relay.clear();
    module->set_view_only(false);
    user_does_everything();
    const QList<int> using_it = relay.types();
    qInfo() << "client message types after view-only:" << using_it;
    for (int type : {4, 5, 6})
        QVERIFY2(using_it.contains(type), qPrintable(QString::number(type)));
    shell.reset();
    module = nullptr;
}

TUVI_TEST_MAIN_ON_SCREEN(VncTouchE2e, 1280, 800)
#include "vnc_touch_e2e.moc"
