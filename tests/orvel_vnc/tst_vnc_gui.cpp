// The RFB client GUI: which dialog shows in each state, the state texts, the
// spinner, the password prompt, retry after failures, the main dialog's
// controls and keys, options and the fullscreen variant.
#include "orvel_vnc/connection_state_dialog.h"
#include "orvel_vnc/fb_viewer.h"
#include "orvel_vnc/keys_bar.h"
#include "orvel_vnc/main_dialog.h"
#include "orvel_vnc/open_connection_dialog.h"
#include "orvel_vnc/options_dialog.h"
#include "orvel_vnc/rfb_client_gui.h"
#include "orvel_vnc/rfb_encodings.h"
#include "orvel_vnc/spinner.h"
#include "orvel_vnc/text_input.h"
#include "orvel_vnc/vnc_settings.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/tst_canvas_support.h"
#include "vnc_harness.h"
#include "vnc_input.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QWheelEvent>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace orvel_vnc;
using C = orvel_vnc::Connection;

using vnc_test::key_msg;
using vnc_test::pointer_msg;

using vnc_test::key_input;
using vnc_test::touch_input;

namespace {
// Types text through the canvas's key path, as the root canvas hands keys on.
void type(tuvi::Canvas* canvas, const QString& text) {
    for (QChar ch : text) {
        canvas->send_key_event(key_input(ch.toUpper().unicode(), QString(ch), true));
        canvas->send_key_event(key_input(ch.toUpper().unicode(), QString(ch), false));
    }
}

void press_enter(tuvi::Canvas* canvas) {
    canvas->send_key_event(key_input(Qt::Key_Return, QStringLiteral("\r"), true));
    canvas->send_key_event(key_input(Qt::Key_Return, QStringLiteral("\r"), false));
}

} // namespace

class TstVncGui : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { VncWorld::register_scenes(); }
    void open_dialog_connects_and_cancels();
    void dialogs_and_texts_follow_the_states();
    void spinner_turns_at_180_degrees_a_second();
    void password_prompt_keeps_text_and_hides_it();
    void failure_in_any_dialog_shows_error_and_retry_data();
    void failure_in_any_dialog_shows_error_and_retry();
    void change_server_fills_the_dialog_and_goes_there();
    void remote_buttons_are_held_while_down();
    void view_only_sends_no_input_and_is_saved();
    void fullscreen_toolbar_hides_and_comes_back();
    void toolbar_fits_a_phone_data();
    void toolbar_fits_a_phone();
    void zoom_controls();
    void keys_reach_the_connection_while_main_dialog_is_visible();
    void input_method_text_is_typed_as_keysyms_data();
    void input_method_text_is_typed_as_keysyms();
    void input_method_is_the_desktops_only_while_the_keyboard_is_on();
    void escape_goes_to_the_desktop_and_held_keys_are_released();
    void options_set_the_multiplier_and_return();
    void options_refuse_a_multiplier_that_is_no_number_data();
    void options_refuse_a_multiplier_that_is_no_number();
    void options_encodings_apply_at_once_and_are_saved_per_host();
    void options_show_what_auto_uses();
    void options_fit_a_phone_screen();
    void fullscreen_switches_task_and_dialog();
    void ctrl_wheel_over_the_window_zooms();
};

void TstVncGui::open_dialog_connects_and_cancels() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    OpenConnectionDialog* d = m->gui()->open_connection_dialog();
    QVERIFY(d->isVisible());
    d->address_edit()->setText(QStringLiteral("10.9.8.7"));
    // A port outside 1..65535 is refused in the dialog, not sent as 0.
    for (const char* bad : {"", "0", "70000"}) {
        d->port_edit()->setText(QString::fromLatin1(bad));
        d->connect_button()->click();
        QCOMPARE(d->error_text(), QStringLiteral("The port is a number from 1 to 65535."));
        QCOMPARE(m->gui()->current_dialog(), QStringLiteral("open_connection_dialog"));
        QVERIFY(w.s->host.isEmpty());
    }
    d->port_edit()->setText(QStringLiteral("5999"));
    d->connect_button()->click();
    QVERIFY(d->error_text().isEmpty());
    QCOMPARE(w.s->host, QStringLiteral("10.9.8.7"));
    QCOMPARE(w.s->port, 5999); // a TCP port, not a display number
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("connection_state_dialog"));
    d->port_edit()->setText(QString());
    QCOMPARE(d->port_value(), 0);

    QPointer<OrvelVncModule> guard(m);
    d->cancel_button()->click();
    QVERIFY(w.fx.core()->get_task_list().isEmpty());
    w.fx.engine().flush_end_of_frame();
    QVERIFY(!guard);
}

void TstVncGui::dialogs_and_texts_follow_the_states() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    ConnectionStateDialog* sd = m->gui()->connection_state_dialog();
    struct Seen {
        int state;
        QString dialog, label;
        bool turning, retry, password;
    };
    QList<Seen> seen;
    QObject::connect(w.c(), &C::connection_state_changed, m, [&](int state) {
        seen.append({state, m->gui()->current_dialog(), sd->label()->text(),
                     sd->spinner()->turning(), sd->retry_button()->isVisible(),
                     sd->password_dialog()->isVisible()});
    });
    w.open();
    w.to_password();
    w.c()->set_password(QStringLiteral("pw"));
    w.finish_auth(32, 16, "desk");
    w.update({rfb_fake::solid_raw(0, 0, 4, 4, 0x102030)});

    const QString state_dialog = QStringLiteral("connection_state_dialog");
    const QString main_dialog = QStringLiteral("main_dialog");
    const QList<Seen> expected{
        {C::CS_CONNECTING, state_dialog, QStringLiteral("Connecting"), true, false, false},
        {C::CS_RECEIVE_PROTOCOL_VERSION, state_dialog,
         QStringLiteral("Waiting for protocol version"), true, false, false},
        {C::CS_RECEIVE_SECURITY_MSG, state_dialog, QStringLiteral("Waiting for security message"),
         true, false, false},
        {C::CS_WAITING_FOR_PASSWORD, state_dialog, QStringLiteral("Waiting for password"), true,
         false, true},
        {C::CS_RECEIVE_VNC_AUTH_CHALLENGE, state_dialog,
         QStringLiteral("Waiting for VNC auth challenge"), true, false, false},
        {C::CS_RECEIVE_SECURITY_RESULT_MSG, state_dialog,
         QStringLiteral("Waiting for security result message"), true, false, false},
        {C::CS_RECEIVE_SERVER_INIT_MSG, state_dialog,
         QStringLiteral("Waiting for server init message"), true, false, false},
        {C::CS_RECEIVE_SERVER_MESSAGES, main_dialog, QStringLiteral("Connected"), false, false,
         false},
        // An update: the rectangle state keeps the text, the main dialog comes back.
        {C::CS_RECEIVE_FRAMEBUFFER_RECT, main_dialog, QStringLiteral("Connected"), false, false,
         false},
        {C::CS_RECEIVE_SERVER_MESSAGES, main_dialog, QStringLiteral("Connected"), false, false,
         false},
    };
    QCOMPARE(seen.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QByteArray at = QByteArray::number(i) + " state " + QByteArray::number(seen[i].state);
        QCOMPARE(seen[i].state, expected[i].state);
        QVERIFY2(seen[i].dialog == expected[i].dialog, at.constData());
        QVERIFY2(seen[i].label == expected[i].label, at + " " + seen[i].label.toUtf8());
        QVERIFY2(seen[i].turning == expected[i].turning, at.constData());
        QVERIFY2(seen[i].retry == expected[i].retry, at.constData());
        QVERIFY2(seen[i].password == expected[i].password, at.constData());
    }
    QCOMPARE(ConnectionStateDialog::state_text(C::CS_READY_TO_CONNECT, {}),
             QStringLiteral("Ready"));
    QCOMPARE(ConnectionStateDialog::state_text(C::CS_ERROR, QStringLiteral("boom")),
             QStringLiteral("boom"));
}

void TstVncGui::spinner_turns_at_180_degrees_a_second() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    Spinner* sp = m->gui()->connection_state_dialog()->spinner();
    w.s->status = orvel_vnc::RfbStream::STATUS_CONNECTING;
    m->connect_to_server(QStringLiteral("10.1.2.3"), 5901);
    QVERIFY(sp->turning());
    QCOMPARE(sp->angle(), 0.0);
    w.fx.engine().advance(0.5);
    QVERIFY(std::abs(sp->angle() - 270.0) < 1e-6);
    w.fx.engine().advance(0.5);
    QVERIFY(std::abs(sp->angle() - 180.0) < 1e-6);
    // Failing stops it; the angle stays where it was.
    w.s->status = orvel_vnc::RfbStream::STATUS_CONNECTED + 3;
    w.tick();
    QVERIFY(!sp->turning());
    w.fx.engine().advance(0.5);
    QVERIFY(std::abs(sp->angle() - 180.0) < 1e-6);
}

void TstVncGui::password_prompt_keeps_text_and_hides_it() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    PasswordDialog* pd = m->gui()->connection_state_dialog()->password_dialog();
    QSignalSpy entered(pd, &PasswordDialog::password_entered);
    w.open();
    w.to_password();
    QVERIFY(pd->isVisible());
    // The desktop name comes after the password: the first prompt names the address.
    QCOMPARE(pd->prompt()->text(), QStringLiteral("Password for 10.1.2.3:5901"));
    QCOMPARE(pd->line_edit()->echoMode(), QLineEdit::Password);
    QVERIFY(!pd->button()->isEnabled());
    // Enter on an empty entry gives nothing.
    press_enter(m->canvas());
    QCOMPARE(entered.count(), 0);
    // Typed through the canvas: the entry has the focus when the prompt shows.
    type(m->canvas(), QStringLiteral("wrong1"));
    QCOMPARE(pd->line_edit()->text(), QStringLiteral("wrong1"));
    QVERIFY(pd->button()->isEnabled());
    w.s->take_written();
    press_enter(m->canvas());
    QCOMPARE(entered.count(), 1);
    QCOMPARE(entered.at(0).at(0).toString(), QStringLiteral("wrong1"));
    QCOMPARE(w.c()->get_connection_state(), C::CS_RECEIVE_VNC_AUTH_CHALLENGE);
    w.feed(QByteArray(16, '\x11'));
    QCOMPARE(w.s->take_written().size(), 16); // the DES response
    w.feed(rfb_fake::u32(1) + rfb_fake::counted("Authentication failure"));
    QCOMPARE(m->gui()->connection_state_dialog()->label()->text(),
             u"Authentication with 10.1.2.3:5901 failed: \u201cAuthentication failure\u201d. "
             "Check the password and try again."_qs);

    // The retry asks again, and the prompt shows the text typed before.
    m->gui()->connection_state_dialog()->retry_button()->click();
    QCOMPARE(w.s->opens, 2);
    w.tick();
    w.to_password();
    QVERIFY(pd->isVisible());
    QCOMPARE(pd->line_edit()->text(), QStringLiteral("wrong1"));
    pd->line_edit()->setText(QStringLiteral("right"));
    pd->button()->click();
    QCOMPARE(entered.last().at(0).toString(), QStringLiteral("right"));
    w.finish_auth(32, 16, "desk");
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("main_dialog"));
    for (const auto& e : w.fx.log())
        QVERIFY(!e.content.toString().contains(QLatin1String("wrong1")));

    // Once the desktop is known, the next prompt for that server names it too.
    w.s->status = orvel_vnc::RfbStream::STATUS_NOT_CONNECTED;
    w.tick();
    w.s->status = orvel_vnc::RfbStream::STATUS_CONNECTED;
    m->gui()->connection_state_dialog()->retry_button()->click();
    w.tick();
    w.to_password();
    QCOMPARE(pd->prompt()->text(), QStringLiteral("Password for desk (10.1.2.3:5901)"));
    // Another server's prompt does not borrow the name.
    m->connect_to_server(QStringLiteral("::1"), 5902);
    w.tick();
    w.to_password();
    QCOMPARE(pd->prompt()->text(), QStringLiteral("Password for [::1]:5902"));
    QCOMPARE(pd->prompt()->textFormat(), Qt::PlainText);
}

// Where the server fails: the stage reached before it closes or errs.
void TstVncGui::failure_in_any_dialog_shows_error_and_retry_data() {
    QTest::addColumn<int>("stage");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QString>("message");
    const QString lost = u"Connection to 10.1.2.3:5901 lost: the VNC server closed the "
                         "connection. Is it still running?"_qs;
    const QString closed_early = u"10.1.2.3:5901 closed the connection before the session "
                                 "began. Check that it is a VNC server and that it lets this "
                                 "device in."_qs;
    QTest::newRow("closed while connecting") << 0 << true << closed_early;
    QTest::newRow("closed at the password prompt") << 1 << true << closed_early;
    QTest::newRow("closed in the main dialog") << 2 << true << lost;
    QTest::newRow("refused in the handshake")
        << 0 << false << u"10.1.2.3:5901 refused the connection: \u201ctoo many clients\u201d."_qs;
    QTest::newRow("bad message in the main dialog")
        << 2 << false
        << u"Connection to 10.1.2.3:5901 ended: Colour map currently not implemented."_qs;
    QTest::newRow("stalled in the handshake")
        << 3 << false
        << u"Connection to 10.1.2.3:5901 failed: the server stopped answering for 30 s during "
           "the handshake."_qs;
    QTest::newRow("silent server")
        << 4 << false
        << u"10.1.2.3:5901 took the connection but sent nothing in 30 s. Check that it is a VNC "
           "server."_qs;
}

void TstVncGui::failure_in_any_dialog_shows_error_and_retry() {
    QFETCH(int, stage);
    QFETCH(bool, close);
    QFETCH(QString, message);
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    ConnectionStateDialog* sd = m->gui()->connection_state_dialog();
    w.open();
    if (stage == 1 || stage == 2)
        w.to_password();
    if (stage == 2) {
        w.c()->set_password(QStringLiteral("pw"));
        w.finish_auth(32, 16, "desk");
        QCOMPARE(m->gui()->current_dialog(), QStringLiteral("main_dialog"));
    }
    if (stage == 3) {
        w.feed("RFB 003.008\n"); // and then nothing
        w.fx.engine().advance(C::HANDSHAKE_LIMIT + 1);
    } else if (stage == 4) { // takes the connection, never sends its version
        w.fx.engine().advance(C::HANDSHAKE_LIMIT - 1);
        QCOMPARE(w.c()->get_connection_state(), C::CS_RECEIVE_PROTOCOL_VERSION);
        QVERIFY(sd->spinner()->turning());
        w.fx.engine().advance(2);
    } else if (close) {
        w.s->status = orvel_vnc::RfbStream::STATUS_NOT_CONNECTED;
        w.tick();
    } else {
        if (stage == 0) // no security types: the reason follows
            w.feed("RFB 003.008\n" + rfb_fake::u8(0) + rfb_fake::counted("too many clients"));
        else // a colour map, which this client does not take
            w.feed(rfb_fake::u8(1));
    }
    QCOMPARE(w.c()->get_connection_state(), C::CS_ERROR);
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("connection_state_dialog"));
    QCOMPARE(sd->label()->text(), message);
    QCOMPARE(sd->label()->textFormat(), Qt::PlainText);
    QVERIFY(sd->retry_button()->isVisible());
    QVERIFY(sd->change_server_button()->isVisible());
    QVERIFY(!sd->password_dialog()->isVisible());
    QVERIFY(!sd->spinner()->turning());

    // The retry works: a new connect that runs to the main dialog.
    w.s->status = orvel_vnc::RfbStream::STATUS_CONNECTED;
    w.s->chunks.clear();
    sd->retry_button()->click();
    QCOMPARE(w.s->opens, 2);
    QCOMPARE(w.s->host, QStringLiteral("10.1.2.3"));
    QVERIFY(!sd->retry_button()->isVisible());
    QVERIFY(!sd->change_server_button()->isVisible());
    w.tick();
    w.feed("RFB 003.008\n");
    w.feed(rfb_fake::u8(1) + rfb_fake::u8(1));
    w.feed(rfb_fake::u32(0));
    w.feed(rfb_fake::server_init(32, 16, "desk"));
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("main_dialog"));
}

void TstVncGui::change_server_fills_the_dialog_and_goes_there() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    ConnectionStateDialog* sd = m->gui()->connection_state_dialog();
    OpenConnectionDialog* od = m->gui()->open_connection_dialog();
    w.s->status = orvel_vnc::RfbStream::STATUS_ERROR;
    w.s->error = QAbstractSocket::ConnectionRefusedError;
    w.s->error_words = u"Connection refused"_qs;
    w.open();
    QCOMPARE(sd->label()->text(), u"Could not connect to 10.1.2.3:5901: connection refused. Is "
                                  "the VNC server running?"_qs);
    sd->change_server_button()->click();
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("open_connection_dialog"));
    QCOMPARE(od->address_edit()->text(), QStringLiteral("10.1.2.3"));
    QCOMPARE(od->port_edit()->text(), QStringLiteral("5901"));
    // Cancel goes back to the failure; the task stays.
    od->cancel_button()->click();
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("connection_state_dialog"));
    QCOMPARE(w.fx.core()->get_task_list().size(), 1);
    // Connecting from it goes to the new server, and so does a retry after that.
    sd->change_server_button()->click();
    od->address_edit()->setText(QStringLiteral("10.7.7.7"));
    od->port_edit()->setText(QStringLiteral("5999"));
    w.s->error = QAbstractSocket::RemoteHostClosedError;
    w.s->status = orvel_vnc::RfbStream::STATUS_NOT_CONNECTED;
    od->connect_button()->click();
    QCOMPARE(w.s->host, QStringLiteral("10.7.7.7"));
    QCOMPARE(w.s->port, 5999);
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("connection_state_dialog"));
    w.tick();
    QCOMPARE(sd->label()->text(), u"10.7.7.7:5999 closed the connection before the session "
                                  "began. Check that it is a VNC server and that it lets this "
                                  "device in."_qs);
    w.s->status = orvel_vnc::RfbStream::STATUS_CONNECTED;
    sd->retry_button()->click();
    QCOMPARE(w.s->opens, 3);
    QCOMPARE(w.s->host, QStringLiteral("10.7.7.7"));
    QCOMPARE(w.s->port, 5999);
    // A cancel now closes the task as it did at the start.
    w.s->status = orvel_vnc::RfbStream::STATUS_NOT_CONNECTED;
    w.tick();
    sd->change_server_button()->click();
    QVERIFY(od->changing_server());
    od->connect_button()->click();
    QVERIFY(!od->changing_server());
}

void TstVncGui::remote_buttons_are_held_while_down() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    w.establish(64, 48);
    MainDialog* md = m->gui()->main_dialog();
    for (int n = 1; n <= 3; ++n) {
        QPushButton* b = md->remote_button(n);
        QCOMPARE(b->objectName(), QStringLiteral("button%1").arg(n));
        QCOMPARE(b->parent()->objectName(), QStringLiteral("controls"));
        emit b->pressed();
        QCOMPARE(w.c()->get_button_mask(), 1 << (n - 1));
        w.c()->pointer_step();
        QCOMPARE(w.s->take_written(), pointer_msg(1 << (n - 1), 0, 0));
        emit b->released();
        QCOMPARE(w.c()->get_button_mask(), 0);
        w.c()->pointer_step();
        QCOMPARE(w.s->take_written(), pointer_msg(0, 0, 0));
    }
}

void TstVncGui::zoom_controls() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    w.establish();
    MainDialog* md = m->gui()->main_dialog();
    FbViewer* v = m->gui()->fb_viewer();
    QCOMPARE(v->parent(), md);
    QCOMPARE(v->zoom(), 1.0);
    md->zoom_in_button()->click();
    QVERIFY(qFuzzyCompare(v->zoom(), 1.1));
    md->zoom_out_button()->click();
    for (int i = 0; i < 10; ++i)
        md->zoom_out_button()->click();
    QVERIFY(qFuzzyCompare(v->zoom(), 0.1));
    const QList<double> zooms{0.1, 0.25, 0.5, 1.0, 2.0};
    QCOMPARE(md->zoom_buttons().size(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(md->zoom_buttons()[i]->parent()->objectName(), QStringLiteral("zoom_buttons"));
        md->zoom_buttons()[i]->click();
        QCOMPARE(v->zoom(), zooms[i]);
    }
    // One order in both variants.
    QCOMPARE(MainDialog::fixed_zooms(MainDialog::Variant::Fullscreen), zooms);
    // The current zoom shown; "Fit" puts the whole desktop in the view.
    v->set_zoom(0.5);
    QCOMPARE(md->zoom_level_button()->text(), QStringLiteral("50%"));
    md->zoom_fit_button()->click();
    const double fit = std::min(v->width() / 64.0, v->height() / 48.0);
    QVERIFY(qFuzzyCompare(v->zoom(), fit));
    QCOMPARE(v->view_centre(), QPointF(32, 24));
    QVERIFY(v->viewport().contains(QRectF(0, 0, 64, 48)));
    QCOMPARE(md->zoom_level_button()->text(), QStringLiteral("%1%").arg(qRound(fit * 100)));
}

void TstVncGui::view_only_sends_no_input_and_is_saved() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    w.establish();
    C* c = w.c();
    w.update({rfb_fake::solid_raw(0, 0, 64, 48, 0x102030)});
    w.s->take_written();
    // A button held when view-only comes on is released first.
    emit m->gui()->main_dialog()->remote_button(1)->pressed();
    c->pointer_step();
    QCOMPARE(w.s->take_written(), pointer_msg(1, 0, 0));
    m->gui()->main_dialog()->options_button()->click();
    m->gui()->options_dialog()->view_only_button()->click();
    QVERIFY(c->view_only());
    QCOMPARE(w.s->take_written(), pointer_msg(0, 0, 0));
    m->gui()->options_dialog()->back_button()->click();
    // Nothing of the user's goes out: taps, gestures, keys, the keys bar, the
    // clipboard, and what the input ports call.
    FbViewer* v = m->gui()->fb_viewer();
    for (auto mode : {TouchMode::Classic, TouchMode::Direct}) {
        v->set_touch_mode(mode);
        v->_canvas_input(touch_input(0, {10, 10}, true));
        v->_canvas_input(touch_input(0, {10, 10}, false));
    }
    m->canvas()->send_key_event(key_input(Qt::Key_A, QStringLiteral("a"), true));
    m->canvas()->send_key_event(key_input(Qt::Key_A, QStringLiteral("a"), false));
    m->gui()->main_dialog()->keys_bar()->key_button(QStringLiteral("Esc"))->click();
    c->send_clipboard(QStringLiteral("clip"));
    c->send_text(QStringLiteral("typed"));
    c->set_key_pressed(0xff0d, true);
    c->set_pointer_pos_x(20);
    c->set_button_pressed(3, true);
    c->pointer_step();
    c->release_input();
    QCOMPARE(w.s->take_written(), QByteArray());
    // Updates are still asked for.
    w.update({rfb_fake::solid_raw(0, 0, 4, 4, 0x102030)});
    const QByteArray request = w.s->take_written();
    QVERIFY(!request.isEmpty());
    QCOMPARE(request.at(0), char(3));
    QCOMPARE(request.size() % 10, 0);
    // Saved for the host; the next connection to it is view-only from the start.
    QVERIFY(VncSettingsFile(VncSettingsFile::default_path())
                .load_view_only(VncSettingsFile::host_key(QStringLiteral("10.1.2.3"), 5901)));
    c->set_view_only(false);
    m->connect_to_server(QStringLiteral("10.1.2.3"), 5901);
    QVERIFY(c->view_only());
}

void TstVncGui::fullscreen_toolbar_hides_and_comes_back() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    w.establish();
    w.update({rfb_fake::solid_raw(0, 0, 64, 48, 0x102030)});
    MainDialog* md = m->gui()->main_dialog();
    MainDialog* fd = m->gui()->fullscreen_dialog();
    md->keys_button()->click();
    md->fullscreen_button()->click();
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("fullscreen_dialog"));
    QVERIFY(fd->toolbar_shown());
    QVERIFY(!fd->toolbar_handle()->isVisibleTo(fd));
    // Using a control keeps it up; 3 s after the last use it hides, the keys bar with it.
    fd->keys_button()->click();
    QVERIFY(fd->keys_bar()->isVisibleTo(fd));
    w.fx.engine().advance(2.0);
    emit fd->zoom_in_button()->pressed();
    w.fx.engine().advance(2.0);
    QVERIFY(fd->toolbar_shown());
    w.fx.engine().advance(1.1);
    QVERIFY(!fd->toolbar_shown());
    QVERIFY(!fd->keys_bar()->isVisibleTo(fd));
    QVERIFY(fd->toolbar_handle()->isVisibleTo(fd));
    // The handle at the top brings it back, the keys bar as it was; then it hides again.
    QCOMPARE(fd->toolbar_handle()->mapTo(fd, QPoint(0, 0)), QPoint(0, 0));
    fd->toolbar_handle()->click();
    QVERIFY(fd->toolbar_shown());
    QVERIFY(fd->keys_bar()->isVisibleTo(fd));
    QVERIFY(!fd->toolbar_handle()->isVisibleTo(fd));
    w.fx.engine().advance(3.1);
    QVERIFY(!fd->toolbar_shown());
    // The windowed dialog never hides its toolbar.
    fd->toolbar_handle()->click();
    fd->fullscreen_button()->click();
    w.fx.engine().advance(5.0);
    QVERIFY(md->toolbar_shown());
    QVERIFY(!md->toolbar_handle()->isVisibleTo(md));
}

void TstVncGui::toolbar_fits_a_phone_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("480 wide") << 480;
    QTest::newRow("800 wide") << 800;
    QTest::newRow("1280 wide") << 1280;
}

void TstVncGui::toolbar_fits_a_phone() {
    QFETCH(int, width);
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.establish();
    // A dialog of its own at the width, over the module's viewer.
    MainDialog dialog(MainDialog::Variant::Main);
    MainDialog* md = &dialog;
    tuvi::canvas_style::apply(md); // the theme of a task's canvas
    md->initialize(m->connection());
    md->take_viewer(m->gui()->fb_viewer());
    md->resize(width, 700);
    md->show();
    QCoreApplication::processEvents();
    QCOMPARE(md->width(), width);
    auto* controls = md->findChild<QWidget*>(QStringLiteral("controls"));
    // One row of finger-sized buttons within the width.
    const QList<QPushButton*> row = controls->findChildren<QPushButton*>();
    QVERIFY(row.size() >= 10);
    for (QPushButton* b : row) {
        if (!b->isVisibleTo(md))
            continue;
        const QRect r(b->mapTo(md, QPoint(0, 0)), b->size());
        QVERIFY2(
            r.width() >= MainDialog::TOUCH_SIZE && r.height() >= MainDialog::TOUCH_SIZE,
            qPrintable(b->objectName() + QStringLiteral(" %1x%2").arg(r.width()).arg(r.height())));
        QVERIFY2(r.right() < width && r.left() >= 0, qPrintable(b->objectName()));
        QVERIFY(!b->toolTip().isEmpty());
        // The glyph or text fits inside.
        QVERIFY2(r.width() >= b->fontMetrics().horizontalAdvance(b->text()) + 4,
                 qPrintable(b->objectName()));
    }
    QCOMPARE(controls->height(), MainDialog::TOUCH_SIZE);
    QWidget* zooms = md->zoom_panel();
    const bool wide = width >= MainDialog::ONE_ROW_WIDTH;
    QCOMPARE(zooms->isVisibleTo(md), wide);
    if (!wide) {
        // A row of its own, shown by the zoom level and hidden by a choice.
        md->zoom_level_button()->click();
        QVERIFY(zooms->isVisibleTo(md));
        md->zoom_buttons()[1]->click();
        QVERIFY(!zooms->isVisibleTo(md));
        QCOMPARE(md->viewer()->zoom(), 0.25);
    } else {
        QCOMPARE(zooms->parentWidget(), controls);
        QCOMPARE(zooms->mapTo(md, QPoint(0, 0)).y(), controls->mapTo(md, QPoint(0, 0)).y());
    }
    // The keys bar below the row.
    md->keys_button()->click();
    QCoreApplication::processEvents();
    QWidget* bar = md->findChild<QWidget*>(QStringLiteral("keys_bar"));
    QVERIFY(bar->isVisibleTo(md));
    QVERIFY(bar->mapTo(md, QPoint(0, 0)).y() >= controls->mapTo(md, QPoint(0, 0)).y() + 48);
    QVERIFY(bar->width() <= width);
    md->keys_button()->click();
    QVERIFY(!bar->isVisibleTo(md));
}

void TstVncGui::keys_reach_the_connection_while_main_dialog_is_visible() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    w.establish();
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("main_dialog"));
    m->canvas()->send_key_event(key_input(Qt::Key_A, QStringLiteral("a"), true));
    m->canvas()->send_key_event(key_input(Qt::Key_A, QStringLiteral("a"), false));
    m->canvas()->send_key_event(key_input(Qt::Key_Space, QStringLiteral(" "), true));
    QCOMPARE(w.s->take_written(), key_msg(true, 'a') + key_msg(false, 'a') + key_msg(true, ' '));
    // The space pressed no control of the dialog.
    QCOMPARE(w.c()->get_button_mask(), 0);
    // With the options up, or the task hidden, keys stay here (the space still
    // down is released as the options come up).
    m->gui()->show_dialog(QStringLiteral("options_dialog"));
    QCOMPARE(w.s->take_written(), key_msg(false, ' '));
    m->canvas()->send_key_event(key_input(Qt::Key_B, QStringLiteral("b"), true));
    m->gui()->show_viewer();
    w.show_canvas(false);
    m->canvas()->send_key_event(key_input(Qt::Key_C, QStringLiteral("c"), true));
    QCOMPARE(w.s->take_written(), QByteArray());
}

namespace {
void commit(QObject* to, const QString& text, const QString& preedit = {}) {
    QInputMethodEvent e(preedit, {});
    e.setCommitString(text);
    QCoreApplication::sendEvent(to, &e);
}
QVariant query(QObject* to, Qt::InputMethodQuery q) {
    QInputMethodQueryEvent e(q);
    QCoreApplication::sendEvent(to, &e);
    return e.value(q);
}
QByteArray typed(const QList<quint32>& keysyms) {
    QByteArray out;
    for (quint32 k : keysyms)
        out += key_msg(true, k) + key_msg(false, k);
    return out;
}
} // namespace

void TstVncGui::input_method_text_is_typed_as_keysyms_data() {
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("preedit");
    QTest::addColumn<QList<quint32>>("keysyms");
    QTest::newRow("Latin-1, Euro sign, CJK") << QStringLiteral("\u00e9\u20ac\u6f22") << QString()
                                             << QList<quint32>{0xe9, 0x20ac, 0x01006f22};
    QTest::newRow("beyond the BMP is one keysym")
        << QString::fromUcs4(U"\U0001D11E") << QString() << QList<quint32>{0x0101d11e};
    QTest::newRow("currency signs before the Euro sign keep their keysyms, after it Unicode")
        << QStringLiteral("\u20a3\u20ad\u0100") << QString()
        << QList<quint32>{0x20a3, 0x010020ad, 0x01000100};
    QTest::newRow("ASCII, space and a new line")
        << QStringLiteral("a Z\n") << QString() << QList<quint32>{'a', ' ', 'Z', 0xff0d};
    QTest::newRow("pre-edit alone types nothing")
        << QString() << QStringLiteral("\u304b") << QList<quint32>{};
}

// Committed text from the platform's input method reaches the desktop as a
// press and a release per character, Unicode keysyms beyond Latin-1.
void TstVncGui::input_method_text_is_typed_as_keysyms() {
    QFETCH(QString, commit);
    QFETCH(QString, preedit);
    QFETCH(QList<quint32>, keysyms);
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    w.establish();
    w.s->take_written();
    MainDialog* md = m->gui()->main_dialog();
    md->toggle_keyboard()->click();
    QVERIFY(md->text_input()->active());
    ::commit(md, commit, preedit);
    QCOMPARE(w.s->take_written(), typed(keysyms));
}

void TstVncGui::input_method_is_the_desktops_only_while_the_keyboard_is_on() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    w.establish();
    w.s->take_written();
    MainDialog* md = m->gui()->main_dialog();
    auto* edit = new QWidget(md); // takes no text of its own
    // Off: the input method's events are not the desktop's.
    commit(edit, QStringLiteral("x"));
    QCOMPARE(w.s->take_written(), QByteArray());
    // On: whatever has the focus, the input method types into the desktop.
    md->toggle_keyboard()->click();
    QVERIFY(md->toggle_keyboard()->isChecked());
    QCOMPARE(query(edit, Qt::ImEnabled), QVariant(true));
    QCOMPARE(query(edit, Qt::ImSurroundingText), QVariant(QString()));
    QVERIFY(query(edit, Qt::ImHints).toInt() & Qt::ImhNoPredictiveText);
    commit(edit, QStringLiteral("x"));
    QCOMPARE(w.s->take_written(), typed({'x'}));
    // A latched modifier of the keys bar applies to the next committed character.
    md->keys_bar()->key_button(QStringLiteral("Ctrl"))->click();
    commit(edit, QStringLiteral("cv"));
    QCOMPARE(w.s->take_written(),
             key_msg(true, 0xffe3) + typed({'c'}) + key_msg(false, 0xffe3) + typed({'v'}));
    // View-only types nothing.
    w.c()->set_view_only(true);
    commit(edit, QStringLiteral("y"));
    QCOMPARE(w.s->take_written(), QByteArray());
    w.c()->set_view_only(false);
    // The button again, or the dialog going, turns it off.
    md->toggle_keyboard()->click();
    QVERIFY(!md->text_input()->active());
    QVERIFY(!query(edit, Qt::ImEnabled).toBool());
    md->toggle_keyboard()->click();
    m->gui()->show_dialog(QStringLiteral("options_dialog"));
    QVERIFY(!md->text_input()->active());
    QVERIFY(!md->toggle_keyboard()->isChecked());
    commit(edit, QStringLiteral("z"));
    QCOMPARE(w.s->take_written(), QByteArray());
}

// Escape as the root canvas hands it on while the task takes Escape; keys held
// when the viewer goes (another dialog, the task hidden, the module killed)
// are released on the remote desktop.
void TstVncGui::escape_goes_to_the_desktop_and_held_keys_are_released() {
    VncWorld w;
    QPointer<OrvelVncModule> m = w.spawn();
    w.show_canvas(true);
    w.establish();
    tuvi::Canvas* canvas = m->canvas();
    auto with = [](platform::InputEvent e, int mods, int scan) {
        e.modifiers = mods;
        e.scan_code = scan;
        return e;
    };
    canvas->send_key_event(with(key_input(Qt::Key_Escape, QStringLiteral("\x1b"), true), 0, 9));
    canvas->send_key_event(with(key_input(Qt::Key_Escape, QStringLiteral("\x1b"), false), 0, 9));
    QCOMPARE(w.s->take_written(), key_msg(true, 0xff1b) + key_msg(false, 0xff1b));
    const int CTRL = Qt::ControlModifier;
    canvas->send_key_event(with(key_input(Qt::Key_Control, QString(), true), CTRL, 37));
    canvas->send_key_event(with(key_input(Qt::Key_C, QStringLiteral("\x03"), true), CTRL, 54));
    QCOMPARE(w.s->take_written(), key_msg(true, 0xffe3) + key_msg(true, 'c'));
    m->gui()->show_dialog(QStringLiteral("options_dialog"));
    QCOMPARE(w.s->take_written(), key_msg(false, 'c') + key_msg(false, 0xffe3));

    const int SHIFT = Qt::ShiftModifier;
    auto hold_shift = [&] {
        canvas->send_key_event(with(key_input(Qt::Key_Shift, QString(), true), SHIFT, 50));
        QCOMPARE(w.s->take_written(), key_msg(true, 0xffe1));
    };
    m->gui()->show_viewer();
    hold_shift();
    w.show_canvas(false);
    QCOMPARE(w.s->take_written(), key_msg(false, 0xffe1));
    w.show_canvas(true);
    hold_shift();
    m->kill();
    w.fx.engine().flush_end_of_frame();
    QVERIFY(!m);
    QCOMPARE(w.s->take_written(), key_msg(false, 0xffe1));
}

void TstVncGui::options_set_the_multiplier_and_return() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    w.establish();
    MainDialog* md = m->gui()->main_dialog();
    md->options_button()->click();
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("options_dialog"));
    OptionsDialog* od = m->gui()->options_dialog();
    QCOMPARE(od->pointer_speed_multiplier()->text(), QStringLiteral("20"));
    // Updates keep the options up.
    w.update({rfb_fake::solid_raw(0, 0, 4, 4, 0x102030)});
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("options_dialog"));
    od->pointer_speed_multiplier()->setText(QStringLiteral("35"));
    emit od->pointer_speed_multiplier()->returnPressed();
    QCOMPARE(w.c()->get_pointer_speed_multiplier(), 35.0);
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("main_dialog"));
    md->options_button()->click();
    od->back_button()->click();
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("main_dialog"));
    QCOMPARE(w.c()->get_pointer_speed_multiplier(), 35.0);
}

void TstVncGui::options_refuse_a_multiplier_that_is_no_number_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << u"abc"_qs;
    QTest::newRow("empty") << QString();
    QTest::newRow("below 1") << u"0.5"_qs;
    QTest::newRow("above 100") << u"500"_qs;
    QTest::newRow("number and letters") << u"12x"_qs;
}

void TstVncGui::options_refuse_a_multiplier_that_is_no_number() {
    QFETCH(QString, text);
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    w.establish();
    m->gui()->main_dialog()->options_button()->click();
    OptionsDialog* od = m->gui()->options_dialog();
    QVERIFY(!od->multiplier_error()->isVisible());
    od->pointer_speed_multiplier()->setText(text);
    emit od->pointer_speed_multiplier()->returnPressed();
    // Refused: the multiplier stays, the dialog stays up and says why.
    QCOMPARE(w.c()->get_pointer_speed_multiplier(), 20.0);
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("options_dialog"));
    QVERIFY(od->multiplier_error()->isVisible());
    QCOMPARE(od->multiplier_error()->text(),
             u"The pointer speed multiplier is a number from 1 to 100, for example 20."_qs);
    // Editing hides the message; a mended text is taken.
    QTest::keyClick(od->pointer_speed_multiplier(), Qt::Key_5);
    QVERIFY(!od->multiplier_error()->isVisible());
    od->pointer_speed_multiplier()->setText(u" 1.5 "_qs);
    emit od->pointer_speed_multiplier()->returnPressed();
    QCOMPARE(w.c()->get_pointer_speed_multiplier(), 1.5);
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("main_dialog"));
}

void TstVncGui::options_encodings_apply_at_once_and_are_saved_per_host() {
    using P = EncodingPrefs::Preferred;
    auto set_encodings = [](const EncodingPrefs& p) {
        const QList<int32_t> list = encoding_list(p) << int32_t(0xC0A1E5CE);
        QByteArray b = rfb_fake::u8(2) + rfb_fake::u8(0) + rfb_fake::u16(int(list.size()));
        for (int32_t e : list)
            b += rfb_fake::s32(e);
        return b;
    };
    VncWorld w;
    const QString file = VncSettingsFile::default_path();
    QVERIFY(file.startsWith(w.fx.data_dir() + QStringLiteral("etc/orvel_vnc.json")));
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    w.open();
    w.feed("RFB 003.008\n");
    w.feed(rfb_fake::u8(1) + rfb_fake::u8(1));
    w.feed(rfb_fake::u32(0));
    w.s->take_written();
    w.feed(rfb_fake::server_init(64, 48, "desk"));
    // Nothing saved for this host: Auto, no JPEG yet, the server's level.
    QVERIFY(w.s->take_written().startsWith(set_encodings({})));
    m->gui()->main_dialog()->options_button()->click();
    OptionsDialog* od = m->gui()->options_dialog();
    const auto buttons = od->encoding_buttons();
    QCOMPARE(buttons.size(), 5);
    QStringList texts;
    for (QPushButton* b : buttons)
        texts << b->text();
    QCOMPARE(texts,
             (QStringList{QStringLiteral("Auto"), QStringLiteral("Tight"), QStringLiteral("ZRLE"),
                          QStringLiteral("Hextile"), QStringLiteral("Raw")}));
    QVERIFY(buttons[0]->isChecked());
    QCOMPARE(od->jpeg_quality().value->text(), QStringLiteral("Auto: off"));
    QVERIFY(!od->jpeg_quality().box->isEnabled()); // the Auto rule decides
    QCOMPARE(od->compression_level().value->text(), QStringLiteral("Server default"));
    QVERIFY(!od->compression_level().minus->isEnabled());

    // Each change goes to the server at once and into the file.
    buttons[1]->click();
    QVERIFY(buttons[1]->isChecked() && !buttons[0]->isChecked());
    QCOMPARE(w.s->take_written(), set_encodings({P::Tight}));
    QVERIFY(od->jpeg_quality().box->isEnabled());
    QCOMPARE(od->jpeg_quality().value->text(), QStringLiteral("Off"));
    od->jpeg_quality().plus->click();
    QCOMPARE(od->jpeg_quality().value->text(), QStringLiteral("0"));
    QCOMPARE(w.s->take_written(), set_encodings({P::Tight, 0, -1}));
    for (int i = 0; i < 12; ++i)
        od->jpeg_quality().plus->click();
    QCOMPARE(od->jpeg_quality().value->text(), QStringLiteral("9"));
    QVERIFY(!od->jpeg_quality().plus->isEnabled());
    QCOMPARE(w.c()->get_encoding_prefs(), (EncodingPrefs{P::Tight, 9, -1}));
    w.s->take_written();
    od->compression_level().plus->click();
    od->compression_level().plus->click();
    QCOMPARE(od->compression_level().value->text(), QStringLiteral("1"));
    QCOMPARE(w.s->take_written(),
             set_encodings({P::Tight, 9, 0}) + set_encodings({P::Tight, 9, 1}));
    QCOMPARE(VncSettingsFile(file).load(QStringLiteral("10.1.2.3:5901")),
             (EncodingPrefs{P::Tight, 9, 1}));
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("options_dialog"));
    QCOMPARE(w.c()->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    // Raw offers nothing compressed: both steppers are off.
    buttons[4]->click();
    QVERIFY(!od->jpeg_quality().box->isEnabled() && !od->compression_level().box->isEnabled());
    buttons[2]->click();
    QCOMPARE(VncSettingsFile(file).load(QStringLiteral("10.1.2.3:5901")),
             (EncodingPrefs{P::Zrle, 9, 1}));

    // The next connect to this host reads them; another port has its own.
    OrvelVncModule* again =
        qobject_cast<OrvelVncModule*>(w.fx.core()->spawn_module(QStringLiteral("orvel_vnc")));
    QVERIFY(again);
    again->connection()->set_stream_factory([st = std::make_shared<rfb_fake::StreamState>()] {
        return std::make_unique<rfb_fake::FakeStream>(st);
    });
    again->connect_to_server(QStringLiteral("10.1.2.3"), 5901);
    QCOMPARE(again->connection()->get_encoding_prefs(), (EncodingPrefs{P::Zrle, 9, 1}));
    again->canvas()->set_rendering(true);
    again->gui()->show_dialog(QStringLiteral("options_dialog"));
    QCOMPARE(again->gui()->options_dialog()->shown_prefs(), (EncodingPrefs{P::Zrle, 9, 1}));
    again->connect_to_server(QStringLiteral("10.1.2.3"), 5902);
    QCOMPARE(again->connection()->get_encoding_prefs(), EncodingPrefs{});

    // A broken file is logged, kept aside and read as empty.
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{ broken");
    }
    w.fx.clear_log();
    again->connect_to_server(QStringLiteral("10.1.2.3"), 5901);
    QCOMPARE(again->connection()->get_encoding_prefs(), EncodingPrefs{});
    QVERIFY(w.fx.log_texts().size() == 1 &&
            w.fx.log_texts().first().startsWith(QStringLiteral("Broken settings file")));
    QVERIFY(QFile::exists(file + QStringLiteral(".bad")));
}

// A slow link turns JPEG on while the options are up: the JPEG control says so.
void TstVncGui::options_show_what_auto_uses() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    w.establish(256, 256);
    m->gui()->main_dialog()->options_button()->click();
    OptionsDialog* od = m->gui()->options_dialog();
    QCOMPARE(od->jpeg_quality().value->text(), QStringLiteral("Auto: off"));
    QSignalSpy changed(w.c(), &C::auto_jpeg_changed);
    const QByteArray update =
        rfb_fake::fb_update(1) + rfb_fake::solid_raw(0, 0, 256, 256, 0x336699);
    w.feed(update.left(update.size() / 2));
    w.fx.engine().advance(1.0);
    w.feed(update.mid(update.size() / 2));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(od->jpeg_quality().value->text(), QStringLiteral("Auto: 6"));
    QVERIFY(!od->jpeg_quality().box->isEnabled());
    // The saved choice is still Auto: the rule's quality is not a setting.
    QCOMPARE(w.c()->get_encoding_prefs(), EncodingPrefs{});
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("options_dialog"));
}

// On a 480-pixel-wide screen the encoding buttons keep their whole text: the
// row goes below its label instead of squeezing them.
void TstVncGui::options_fit_a_phone_screen() {
    OptionsDialog od;
    tuvi::canvas_style::apply(&od);
    od.resize(480, 700);
    od.show();
    QVERIFY(QTest::qWaitForWindowExposed(&od));
    int right = 0;
    for (QPushButton* b : od.encoding_buttons()) {
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        right = std::max(right, b->mapTo(&od, QPoint(b->width(), 0)).x());
    }
    QVERIFY2(right <= od.width(), qPrintable(QStringLiteral("%1 > %2").arg(right).arg(od.width())));
}

void TstVncGui::fullscreen_switches_task_and_dialog() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.show_canvas(true);
    w.establish();
    auto fullscreen = [&] {
        return w.fx.core()
            ->get_task_properties(m->task_id())
            .toMap()
            .value(QStringLiteral("fullscreen"))
            .toBool();
    };
    FbViewer* v = m->gui()->fb_viewer();
    v->set_zoom(0.5);
    m->gui()->main_dialog()->fullscreen_button()->click();
    QVERIFY(fullscreen());
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("fullscreen_dialog"));
    QCOMPARE(v->parent(), m->gui()->fullscreen_dialog());
    QCOMPARE(v->zoom(), 0.5);
    QVERIFY(v->isVisible());
    // Updates come back to the fullscreen variant.
    w.update({rfb_fake::solid_raw(0, 0, 4, 4, 0x102030)});
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("fullscreen_dialog"));
    m->gui()->fullscreen_dialog()->zoom_buttons().last()->click();
    QCOMPARE(v->zoom(), 2.0);
    m->gui()->fullscreen_dialog()->fullscreen_button()->click();
    QVERIFY(!fullscreen());
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("main_dialog"));
    QCOMPARE(v->parent(), m->gui()->main_dialog());
}

void TstVncGui::ctrl_wheel_over_the_window_zooms() {
    tuvi_test::Shell shell({1280, 800});
    auto* m =
        qobject_cast<OrvelVncModule*>(shell.core()->spawn_module(QStringLiteral("orvel_vnc")));
    QVERIFY(m);
    auto st = std::make_shared<rfb_fake::StreamState>();
    m->connection()->set_stream_factory(
        [st] { return std::make_unique<rfb_fake::FakeStream>(st); });
    m->connect_to_server(QStringLiteral("10.1.2.3"), 5901);
    for (const QByteArray& b :
         {QByteArray("RFB 003.008\n"), rfb_fake::u8(1) + rfb_fake::u8(1), rfb_fake::u32(0),
          rfb_fake::server_init(64, 48, "d"),
          rfb_fake::fb_update(1) + rfb_fake::solid_raw(0, 0, 8, 8, 0x102030)}) {
        st->push(b);
        m->connection()->read_step();
    }
    shell.wm->show_task(m->task_id());
    QCoreApplication::processEvents();
    tuvi::CanvasWindow* window = shell.wm->window();
    QCOMPARE(window->get_canvas(), m->canvas());
    FbViewer* v = m->gui()->fb_viewer();
    QVERIFY(v->isVisible());
    auto wheel = [&](QWidget* control, QPoint at, Qt::KeyboardModifiers mods) {
        const QPointF in_view = tuvi_test::control_in_view(window, shell.view, control, at);
        const QPointF local = window->mapFrom(shell.view, in_view.toPoint());
        QWheelEvent e(local, in_view, QPoint(), QPoint(0, 120), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(window, &e);
    };
    wheel(v, QPoint(20, 20), Qt::NoModifier);
    QCOMPARE(v->zoom(), 1.0);
    wheel(v, QPoint(20, 20), Qt::ControlModifier);
    QVERIFY(qFuzzyCompare(v->zoom(), 1.1));
    // Over the controls the wheel zooms nothing.
    wheel(m->gui()->main_dialog()->zoom_in_button(), QPoint(5, 5), Qt::ControlModifier);
    QVERIFY(qFuzzyCompare(v->zoom(), 1.1));
}

QTEST_MAIN(TstVncGui)
#include "tst_vnc_gui.moc"
