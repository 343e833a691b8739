// The VNC viewer as a person uses it, against a real Xtigervnc server with VNC
// Authentication on a loopback port: the application's world (core, window
// manager, root view offscreen) opens rfb://127.0.0.1::PORT, the password is
// typed into the prompt through the root canvas, and the screen, a tap, typed
// text and the server's clipboard are checked where a person and a peer would
// see them.
#include "orvel_vnc/connection.h"
#include "orvel_vnc/connection_io_ports.h"
#include "orvel_vnc/connection_state_dialog.h"
#include "orvel_vnc/fb_viewer.h"
#include "orvel_vnc/orvel_vnc.h"
#include "orvel_vnc/orvel_vnc_module.h"
#include "orvel_vnc/rfb_client_gui.h"
#include "orvel_vnc/vnc_input.h"
#include "support/pump.h"
#include "support/xtigervnc_server.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/tst_canvas_support.h"

#include <QLineEdit>
#include <QProcess>
#include <QtTest>

using namespace tuvi_test;
using C = orvel_vnc::Connection;

namespace {
constexpr int WIDTH = 640, HEIGHT = 400;
const QString PASSWORD = QStringLiteral("e2e-pw7");

using vnc_test::key_input;
} // namespace

class ViewerSessionE2e : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void viewer_session();

  private:
    bool start_server();
    QProcess* start_x(const QString& program, const QStringList& args) {
        return server.start_x(program, args);
    }
    QString run_x(const QString& program, const QStringList& args) {
        return server.run_x(program, args);
    }
    template <class P> bool pump(P pred, int ms = 20000) {
        return tuvi_test::pump_real_time(shell->fixture->engine(), pred, ms / 1000.0);
    }
    void type(const QString& text) {
        for (QChar ch : text) {
            const int k = ch.isLetter() ? ch.toUpper().unicode() : ch.unicode();
            shell->root()->handle_event(key_input(k, QString(ch), true));
            shell->root()->handle_event(key_input(k, QString(ch), false));
        }
    }

    std::unique_ptr<Shell> shell;
    XtigervncServer server;
    int port = -1;
};

void ViewerSessionE2e::initTestCase() {
    tuvi::register_scenes();
    tuvi::services::register_scenes();
    orvel_vnc::register_scenes();
}

void ViewerSessionE2e::cleanupTestCase() {
    shell.reset();
    server.stop();
}

bool ViewerSessionE2e::start_server() {
    XtigervncServer::Options o;
    o.width = WIDTH;
    o.height = HEIGHT;
    o.desktop_name = QStringLiteral("e2e desk");
    o.password = PASSWORD;
    if (!server.start(o))
        return false;
    port = server.port();
    return true;
}

void ViewerSessionE2e::viewer_session() {
    QVERIFY(start_server());
    QCOMPARE(
        run_x(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#3366cc")}),
        QString());
    shell = std::make_unique<Shell>(QSize(1280, 800));
    tuvi::Tuvi* core = shell->core();

    // Opened by URL, as the command line or the remote connector does.
    QVERIFY(core->open(QStringLiteral("rfb://127.0.0.1::%1").arg(port)));
    auto* m = qobject_cast<orvel_vnc::OrvelVncModule*>(core->get_modules().last());
    QVERIFY(m);
    orvel_vnc::RfbClientGui* gui = m->gui();
    auto* prompt = gui->connection_state_dialog()->password_dialog();
    QVERIFY(pump([&] {
        return prompt->isVisible() || m->connection()->get_connection_state() == C::CS_ERROR;
    }));
    QVERIFY2(prompt->isVisible(), qPrintable(m->connection()->get_error()));
    QCOMPARE(shell->wm->window()->get_canvas(), m->canvas());

    // The password typed on the keyboard goes through the root canvas into the entry.
    type(PASSWORD);
    QCOMPARE(prompt->line_edit()->text(), PASSWORD);
    shell->root()->handle_event(key_input(Qt::Key_Return, QStringLiteral("\r"), true));
    shell->root()->handle_event(key_input(Qt::Key_Return, QStringLiteral("\r"), false));

    // The viewer shows the server's screen.
    orvel_vnc::FbViewer* v = gui->fb_viewer();
    tuvi::CanvasWindow* window = shell->wm->window();
    const QColor blue(0x33, 0x66, 0xcc);
    auto seen_at = [&](QPoint viewer_pos) {
        const QPointF at = control_in_view(window, shell->view, v, viewer_pos);
        return shell->view->grab().toImage().pixelColor(at.toPoint());
    };
    QVERIFY(pump([&] {
        return gui->current_dialog() == QLatin1String("main_dialog") && v->has_desktop_texture();
    }));
    QVERIFY(pump([&] {
        return near_colour(seen_at(QPoint(v->width() / 2 + 40, v->height() / 2 + 40)), blue, 2);
    }));
    QCOMPARE(v->view_centre(), QPointF(WIDTH / 2, HEIGHT / 2));
    // Auto on a loopback link: Tight, lossless.
    QVERIFY(m->connection()->get_rect_counts().count(7) == 1);
    QCOMPARE(m->connection()->get_effective_encoding_prefs().jpeg_quality, -1);

    // A tap moves the remote pointer to the tapped spot.
    const QPointF tap_at =
        control_in_view(window, shell->view, v, QPoint(v->width() / 2 + 60, v->height() / 2 + 30));
    shell->root()->handle_event(touch(0, tap_at, true));
    shell->root()->handle_event(touch(0, tap_at, false));
    const QPoint target = v->view_centre().toPoint();
    QVERIFY(target.x() > WIDTH / 2 && target.y() > HEIGHT / 2);
    const QString where = QStringLiteral("X=%1\nY=%2\n").arg(target.x()).arg(target.y());
    QString loc;
    QVERIFY2(pump([&] {
                 loc = run_x(QStringLiteral("xdotool"),
                             {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
                 return loc.startsWith(where);
             }),
             qPrintable(loc + QStringLiteral(" wanted ") + where));

    // A cursor the server defines is drawn at the viewer's centre, over the desktop.
    run_x(QStringLiteral("xsetroot"), {QStringLiteral("-cursor_name"), QStringLiteral("left_ptr")});
    QVERIFY(pump([&] { return v->has_cursor_texture(); }));
    QCOMPARE(v->cursor_hotspot(), m->connection()->get_cursor_hotspot());
    QVERIFY(pump(
        [&] { return !near_colour(seen_at(QPoint(v->width() / 2, v->height() / 2)), blue, 2); }));
    QVERIFY(near_colour(seen_at(QPoint(v->width() / 2 - 8, v->height() / 2)), blue, 2));

    // Typed text reaches an X client under the pointer (the server's focus follows it).
    QProcess* xev =
        start_x(QStringLiteral("xev"),
                {QStringLiteral("-geometry"), QStringLiteral("%1x%2+0+0").arg(WIDTH).arg(HEIGHT)});
    QVERIFY(xev);
    QByteArray xev_out;
    QVERIFY(pump([&] {
        xev_out += xev->readAllStandardOutput();
        return xev_out.contains("MapNotify") && xev_out.contains("Expose");
    }));
    type(QStringLiteral("hi"));
    QVERIFY2(pump([&] {
                 xev_out += xev->readAllStandardOutput();
                 return xev_out.contains("keysym 0x68, h") && xev_out.contains("keysym 0x69, i");
             }),
             xev_out.right(400).constData());

    // The server's clipboard arrives on the "clipboard/text" output port.
    auto* clip_out = m->io_ports()->get_output_port(QStringLiteral("clipboard/text"));
    QVERIFY(clip_out);
    QVERIFY(
        clip_out->get_port_path().endsWith(QStringLiteral("/rfb__%1/clipboard/text").arg(port)));
    auto* clip_in = shell->fixture->router()->add_input_port(QStringLiteral("e2e/clipboard"));
    QVERIFY(shell->fixture->router()->add_connection(clip_out, clip_in));
    QProcess* xclip =
        start_x(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard")});
    QVERIFY(xclip);
    xclip->write("clip from the server");
    xclip->closeWriteChannel();
    QVERIFY(pump(
        [&] { return clip_in->get_data().toString() == QLatin1String("clip from the server"); }));

    // Xtigervnc opens the extended clipboard: UTF-8 text arrives unchanged...
    QVERIFY(m->connection()->get_extended_clipboard_open());
    const QString utf8 = QStringLiteral("grüße ✓ 漢字");
    QProcess* xclip_utf8 =
        start_x(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard")});
    QVERIFY(xclip_utf8);
    xclip_utf8->write(utf8.toUtf8());
    xclip_utf8->closeWriteChannel();
    QVERIFY2(pump([&] { return clip_in->get_data().toString() == utf8; }),
             qPrintable(clip_in->get_data().toString()));
    // ...and text put on the input port reaches the X clipboard unchanged.
    data_router::InputPort* clip_to_server = nullptr;
    for (auto* p : shell->fixture->router()->get_input_ports())
        if (p->get_port_path().endsWith(QStringLiteral("/rfb__%1/clipboard/text").arg(port)))
            clip_to_server = p;
    QVERIFY(clip_to_server);
    auto* clip_src = shell->fixture->router()->add_output_port(QStringLiteral("e2e/clip_src"));
    QVERIFY(shell->fixture->router()->add_connection(clip_src, clip_to_server));
    const QString back = QStringLiteral("zurück ✓ 日本語\nzwei");
    clip_src->put_data(back);
    QString x_clip;
    QVERIFY2(pump([&] {
                 QProcess* out = start_x(QStringLiteral("xclip"),
                                         {QStringLiteral("-o"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard")});
                 // The server asks the viewer for the text while xclip waits.
                 pump([&] { return out->state() == QProcess::NotRunning; }, 3000);
                 x_clip = QString::fromUtf8(out->readAllStandardOutput());
                 return x_clip == back;
             }),
             qPrintable(x_clip));

    // The password appeared nowhere but in its field.
    for (const auto& e : shell->fixture->log())
        QVERIFY(!e.content.toString().contains(PASSWORD));
    QVERIFY(!core->get_task_properties(m->task_id())
                 .toMap()
                 .value(QStringLiteral("name"))
                 .toString()
                 .contains(PASSWORD));
}

TUVI_TEST_MAIN_ON_SCREEN(ViewerSessionE2e, 1280, 800)
#include "vnc_viewer_e2e.moc"
