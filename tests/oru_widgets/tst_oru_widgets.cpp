#include "tuvi/tst_canvas_support.h"

#include "data_router/data_router.h"
#include "oru_widgets/data_control.h"
#include "oru_widgets/data_transfer_button.h"
#include "oru_widgets/image_viewer_widget.h"
#include "oru_widgets/io_port_widget.h"
#include "oru_widgets/oru_widgets.h"
#include "oru_widgets/task_widget.h"
#include "oru_widgets/text_edit_widget.h"
#include "platform/end.h"
#include "platform/meta.h"
#include "rlib/rlib.h"
#include "tuvi/lib/widget_container.h"
#include "tuvi/lib/widget_factory_task.h"
#include "tuvi/lib/widget_frame.h"
#include "tuvi/lib/widget_panel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tuvi_test;
using data_router::PORT_TYPE_INPUT;
using data_router::PORT_TYPE_OUTPUT;
using oru_widgets::IoPortWidget;
using oru_widgets::TextEditWidget;

namespace {

// The shell with one task whose canvas (480x800, upright) is a widget panel.
struct PanelShell {
    PanelShell() : shell({480, 864}) {
        canvas = new tuvi::Canvas(shell.fixture->root());
        auto* form = new QWidget;
        form->resize(480, 800);
        panel = new tuvi::WidgetPanel(form);
        panel->setGeometry(0, 0, 480, 800);
        canvas->set_content(form);
        canvas->set_resizable(false);
        task =
            core()->add_task({{QStringLiteral("name"), QStringLiteral("panel")},
                              {QStringLiteral("canvas"), QVariant::fromValue<QObject*>(canvas)}});
        platform::make_ready(panel);
        panel->set_io_ports_path_prefix(QStringLiteral("tuvi/p/"));
        publish(QStringLiteral("port"), [] { return static_cast<QObject*>(new IoPortWidget); });
        publish(QStringLiteral("text"), [] { return static_cast<QObject*>(new TextEditWidget); });
    }
    void publish(const QString& id, tuvi::WidgetFactoryTask::Create make) {
        auto f = std::make_unique<tuvi::WidgetFactoryTask>();
        f->publish(id, id, std::move(make));
        factories[id] = std::move(f);
    }
    tuvi::WidgetContainer* add(const QString& id, QRect rect) {
        tuvi::WidgetContainer* c = panel->add_widget(factories.at(id)->id(), rect.topLeft());
        c->set_rect(rect);
        return c;
    }
    IoPortWidget* port_widget(QRect rect, int type, const QString& path) {
        auto* w = dynamic_cast<IoPortWidget*>(add(QStringLiteral("port"), rect)->get_widget());
        w->configure(type, path, QString());
        return w;
    }
    // A point of the panel in the root view.
    QPointF at(QPoint panel_point) const {
        return canvas_to_view(shell.wm->window(), shell.view,
                              QPointF(panel->mapTo(panel->window(), panel_point)));
    }
    void finger(int index, QPoint panel_point, std::optional<bool> down) {
        if (down)
            shell.root()->handle_event(touch(index, at(panel_point), *down));
        else
            shell.root()->handle_event(drag(index, at(panel_point)));
    }
    tuvi::Tuvi* core() const { return shell.core(); }
    data_router::DataRouter* router() const { return shell.fixture->router(); }

    Shell shell;
    tuvi::Canvas* canvas = nullptr;
    tuvi::WidgetPanel* panel = nullptr;
    int task = -1;
    std::map<QString, std::unique_ptr<tuvi::WidgetFactoryTask>> factories;
};

// A widget made and readied outside any host, with the prefix metadata given.
template <class W> std::unique_ptr<W> bare(const QString& key = {}, const QString& prefix = {}) {
    auto w = std::make_unique<W>();
    if (!key.isEmpty())
        rlib::set_meta_recursive(w.get(), key, prefix);
    rlib::set_meta_recursive(w.get(), tuvi::widget_meta::ROOT_NODE, tuvi::object_value(w.get()));
    platform::make_ready(w.get());
    return w;
}

} // namespace

class TstOruWidgets : public QObject {
    Q_OBJECT
  private slots:
    void carried_value_is_fixed_at_the_press();
    void drop_where_nothing_takes_it_puts_nothing();
    void port_widget_waits_for_its_port();
    void port_widget_config_strings_data();
    void port_widget_config_strings();
    void port_config_gui_picks_a_port();
    void text_edit_ports_and_drops();
    void text_edit_config();
    void data_transfer_button_transfers_on_each_press();
    void data_transfer_sent_texts_data();
    void data_transfer_sent_texts();
    void data_transfer_button_on_a_panel_has_no_port();
    void image_viewer_ports();
    void data_control_label_sits_above_centre();
    void task_widget_shows_a_task();
    void focused_widget_cleared_then_canvas_hidden();
};

void TstOruWidgets::carried_value_is_fixed_at_the_press() {
    PanelShell s;
    auto* out = s.router()->add_output_port(QStringLiteral("src/value"), QStringLiteral("first"));
    auto* in = s.router()->add_input_port(QStringLiteral("dst/value"));
    IoPortWidget* giver =
        s.port_widget(QRect(0, 0, 120, 120), PORT_TYPE_OUTPUT, QStringLiteral("src/value"));
    IoPortWidget* taker =
        s.port_widget(QRect(200, 200, 120, 120), PORT_TYPE_INPUT, QStringLiteral("dst/value"));
    QCOMPARE(giver->frame_color(), giver->color_output);
    QCOMPARE(taker->frame_color(), taker->color_input);
    QVERIFY(!giver->findChild<QWidget*>(QStringLiteral("raised_panel"))->isHidden());
    QVERIFY(taker->findChild<QWidget*>(QStringLiteral("raised_panel"))->isHidden());
    int accesses = 0;
    QObject::connect(out, &data_router::OutputPort::data_access, [&] { ++accesses; });

    s.finger(1, {60, 60}, true);
    QCOMPARE(accesses, 1);
    auto* control = qobject_cast<oru_widgets::DataControl*>(s.shell.wm->get_dangling_control(1));
    QVERIFY(control);
    QCOMPARE(platform::get_meta(control, tuvi::widget_meta::DATA),
             QVariant(QStringLiteral("first")));
    QCOMPARE(control->label()->text(), QStringLiteral("src/value"));
    out->put_data(QStringLiteral("second"));
    QVERIFY(in->get_data().isNull());
    s.finger(1, {150, 150}, std::nullopt);
    s.finger(1, {260, 260}, false);
    QCOMPARE(in->get_data(), QVariant(QStringLiteral("first")));
    QVERIFY(!s.shell.wm->get_dangling_control(1));
    // The same through a turned input widget.
    in->put_data({});
    s.panel->get_widget_containers()[1]->rotate();
    s.finger(0, {60, 60}, true);
    s.finger(0, {300, 210}, false);
    QCOMPARE(in->get_data(), QVariant(QStringLiteral("second")));
}

void TstOruWidgets::drop_where_nothing_takes_it_puts_nothing() {
    PanelShell s;
    s.router()->add_output_port(QStringLiteral("src/value"), 42);
    auto* in = s.router()->add_input_port(QStringLiteral("dst/value"));
    s.port_widget(QRect(0, 0, 120, 120), PORT_TYPE_OUTPUT, QStringLiteral("src/value"));
    s.port_widget(QRect(200, 200, 120, 120), PORT_TYPE_INPUT, QStringLiteral("dst/value"));
    int changes = 0;
    QObject::connect(in, &data_router::InputPort::data_changed, [&] { ++changes; });
    s.finger(2, {60, 60}, true);
    s.finger(2, {400, 60}, false); // the panel, but no widget
    s.finger(3, {60, 60}, true);
    s.finger(3, {60, 60}, false); // back on the output widget itself
    QCOMPARE(changes, 0);
    // A touch on the input widget without a carried value puts nothing either.
    s.finger(0, {260, 260}, true);
    s.finger(0, {260, 260}, false);
    QCOMPARE(changes, 0);
}

void TstOruWidgets::port_widget_waits_for_its_port() {
    PanelShell s;
    IoPortWidget* w =
        s.port_widget(QRect(0, 0, 120, 120), PORT_TYPE_INPUT, QStringLiteral("later/in"));
    QCOMPARE(w->frame_color(), w->color_disabled);
    QVERIFY(!w->port());
    // The widget is labelled with the port's last segment, below its icon.
    auto* label = w->findChild<QLabel*>(QStringLiteral("label"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("in"));
    QVERIFY(label->geometry().top() >
            w->findChild<QLabel*>(QStringLiteral("icon"))->geometry().bottom());
    QVERIFY(w->rect().contains(label->geometry()));
    // What the panel shows of the widget's frame colour (its border, 3 pixels in).
    tuvi::WidgetContainer* c = s.panel->get_widget_containers()[0];
    auto shown = [&] {
        QCoreApplication::processEvents(); // the frame's scene reports its changes
        return QColor(c->grab().toImage().pixel(3, 60));
    };
    QVERIFY(near_colour(shown(), w->color_disabled));
    s.router()->add_input_port(QStringLiteral("later//in/"));
    s.shell.fixture->engine().flush_end_of_frame();
    QCOMPARE(w->frame_color(), w->color_input);
    QVERIFY(w->port());
    QVERIFY(near_colour(shown(), w->color_input));
    // Turned, the frame still covers the container.
    c->rotate();
    QVERIFY(near_colour(shown(), w->color_input));
    // A port removed later is not noticed; the colour stays.
    s.router()->remove_port(w->port());
    QCOMPARE(w->frame_color(), w->color_input);
    // An output widget for a missing port takes no touch.
    IoPortWidget* o =
        s.port_widget(QRect(200, 0, 120, 120), PORT_TYPE_OUTPUT, QStringLiteral("later/out"));
    s.finger(1, {260, 60}, true);
    QVERIFY(!s.shell.wm->get_dangling_control(1));
    s.finger(1, {260, 60}, false);
    s.router()->add_output_port(QStringLiteral("later/out"), 1);
    s.shell.fixture->engine().flush_end_of_frame();
    QCOMPARE(o->frame_color(), o->color_output);
}

void TstOruWidgets::port_widget_config_strings_data() {
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("null") << QVariant() << false;
    QTest::newRow("empty") << QVariant(QStringLiteral("")) << false;
    QTest::newRow("not JSON") << QVariant(QStringLiteral("port")) << false;
    QTest::newRow("a list") << QVariant(QStringLiteral("[0,\"a\",\"b\"]")) << false;
    QTest::newRow("no icon_path") << QVariant(
                                         QStringLiteral("{\"port_type\":0,\"port_path\":\"a\"}"))
                                  << false;
    QTest::newRow("type 5") << QVariant(QStringLiteral(
                                   "{\"port_type\":5,\"port_path\":\"a\",\"icon_path\":\"\"}"))
                            << false;
    QTest::newRow("input") << QVariant(QStringLiteral(
                                  "{\"port_type\":0,\"port_path\":\"a/b\",\"icon_path\":\"\"}"))
                           << true;
}

void TstOruWidgets::port_widget_config_strings() {
    QFETCH(QVariant, text);
    QFETCH(bool, accepted);
    PanelShell s;
    auto* c = s.add(QStringLiteral("port"), QRect(0, 0, 120, 120));
    auto* w = dynamic_cast<IoPortWidget*>(c->get_widget());
    QVERIFY(w->create_widget_config_string().isNull()); // unconfigured saves null
    QCOMPARE(w->load_widget_config_string(text), accepted);
    if (!accepted) {
        QCOMPARE(w->port_type(), -1);
        QVERIFY(c->get_widget_config_string().isNull());
        return;
    }
    QCOMPARE(w->port_type(), PORT_TYPE_INPUT);
    QCOMPARE(w->port_path(), QStringLiteral("a/b"));
    QCOMPARE(w->findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("b"));
    QCOMPARE(w->config_gui()->port_path_label()->text(), QStringLiteral("input_ports/a/b"));
    QCOMPARE(
        c->get_widget_config_string(),
        QVariant(QStringLiteral("{\"icon_path\":\"\",\"port_path\":\"a/b\",\"port_type\":0}")));
}

void TstOruWidgets::port_config_gui_picks_a_port() {
    PanelShell s;
    auto* out = s.router()->add_output_port(QStringLiteral("host/pointer/x"), 3);
    auto* c = s.add(QStringLiteral("port"), QRect(0, 0, 120, 120));
    auto* w = dynamic_cast<IoPortWidget*>(c->get_widget());
    auto* gui = w->config_gui();
    QCOMPARE(c->get_config_canvas()->content(), gui);
    gui->findChild<QPushButton*>(QStringLiteral("output_port_selector_button"))->click();
    QVERIFY(gui->selector());
    QCOMPARE(gui->selector()->root_object(), s.router()->output_root());
    gui->findChild<QPushButton*>(QStringLiteral("input_port_selector_button"))->click();
    QCOMPARE(gui->selector()->root_object(), s.router()->input_root());
    emit gui->selector()->canceled();
    QVERIFY(!gui->selector());
    gui->show_selector(true);
    emit gui->selector()->node_selected(out);
    QVERIFY(!gui->selector());
    QCOMPARE(w->port_type(), PORT_TYPE_OUTPUT);
    QCOMPARE(w->port_path(), QStringLiteral("host/pointer/x"));
    QCOMPARE(gui->port_path_label()->text(), QStringLiteral("output_ports/host/pointer/x"));
    QVERIFY(gui->findChild<QLabel*>(QStringLiteral("port_type_input"))->isHidden());
    QCOMPARE(w->frame_color(), w->color_output);
}

void TstOruWidgets::text_edit_ports_and_drops() {
    PanelShell s;
    auto* c = s.add(QStringLiteral("text"), QRect(0, 0, 240, 160));
    auto* w = dynamic_cast<TextEditWidget*>(c->get_widget());
    const QString base = QStringLiteral("tuvi/p/text 1/");
    auto* text_in = qobject_cast<data_router::InputPort*>(
        s.router()->get_input_port(base + QStringLiteral("text")));
    auto* append = qobject_cast<data_router::InputPort*>(
        s.router()->get_input_port(base + QStringLiteral("append(line)")));
    auto* text_out = qobject_cast<data_router::OutputPort*>(
        s.router()->get_output_port(base + QStringLiteral("text")));
    QVERIFY(text_in && append && text_out);
    text_in->put_data(QStringLiteral("hello"));
    QCOMPARE(w->editor()->toPlainText(), QStringLiteral("hello"));
    QCOMPARE(text_out->get_data(), QVariant(QStringLiteral("hello")));
    text_in->put_data({}); // null is ignored
    QCOMPARE(w->editor()->toPlainText(), QStringLiteral("hello"));
    text_in->put_data(QString());
    append->put_data(QStringLiteral("abc"));
    QCOMPARE(w->editor()->toPlainText(), QStringLiteral("abc\n"));
    append->put_data(QStringLiteral("def\n"));
    QCOMPARE(w->editor()->toPlainText(), QStringLiteral("abc\ndef\n"));
    QCOMPARE(w->editor()->textCursor().position(), w->editor()->toPlainText().size());
    append->put_data(7);
    QCOMPARE(w->editor()->toPlainText(), QStringLiteral("abc\ndef\n7\n"));

    // Drops: a carried 5 shows "5", a carried null empties the editor.
    s.router()->add_output_port(QStringLiteral("num"), 5);
    s.router()->add_output_port(QStringLiteral("nothing"));
    s.port_widget(QRect(300, 0, 120, 120), PORT_TYPE_OUTPUT, QStringLiteral("num"));
    s.port_widget(QRect(300, 200, 120, 120), PORT_TYPE_OUTPUT, QStringLiteral("nothing"));
    s.finger(4, {360, 60}, true);
    s.finger(4, {100, 80}, false);
    QCOMPARE(w->editor()->toPlainText(), QStringLiteral("5"));
    s.finger(4, {360, 260}, true);
    s.finger(4, {100, 80}, false);
    QCOMPARE(w->editor()->toPlainText(), QString());
    // Ports go when the widget leaves.
    platform::end(c);
    QVERIFY(!s.router()->has_input_port(base + QStringLiteral("text")));
    QVERIFY(!s.router()->has_output_port(base + QStringLiteral("text")));
}

void TstOruWidgets::text_edit_config() {
    auto w = bare<TextEditWidget>();
    w->editor()->setPlainText(QStringLiteral("line \"one\"\nline two"));
    const QVariant saved = w->create_widget_config_string();
    auto other = bare<TextEditWidget>();
    QVERIFY(other->load_widget_config_string(saved));
    QCOMPARE(other->editor()->toPlainText(), QStringLiteral("line \"one\"\nline two"));
    QVERIFY(!other->load_widget_config_string(QStringLiteral("{\"txt\":\"x\"}")));
    QVERIFY(!other->load_widget_config_string(QStringLiteral("plain")));
    QCOMPARE(other->editor()->toPlainText(), QStringLiteral("line \"one\"\nline two"));
}

void TstOruWidgets::data_transfer_button_transfers_on_each_press() {
    PanelShell s;
    auto* out = s.router()->add_output_port(QStringLiteral("a/out"), 1);
    auto* in = s.router()->add_input_port(QStringLiteral("b/in"));
    int changes = 0;
    QObject::connect(in, &data_router::InputPort::data_changed, [&] { ++changes; });
    auto button = bare<oru_widgets::DataTransferButton>(
        tuvi::widget_meta::GRID_PREFIX,
        QStringLiteral("tuvi/widget_grid_1/data_transfer_button1/"));
    auto* pressed = qobject_cast<data_router::InputPort*>(s.router()->get_input_port(
        QStringLiteral("tuvi/widget_grid_1/data_transfer_button1/pressed")));
    QVERIFY(pressed);
    // Paths that name no port: nothing.
    pressed->put_data(true);
    pressed->put_data(false);
    QCOMPARE(changes, 0);
    QPushButton* shown = button->main_gui()->toggle_button();
    QCOMPARE(shown->text(), QStringLiteral("Transfer\nChoose both ports"));
    QVERIFY(button->load_widget_config_string(
        QStringLiteral("{\"output_port_path\":\"a/out\",\"input_port_path\":\"b/in\"}")));
    pressed->put_data(true);
    pressed->put_data(true);
    QCOMPARE(changes, 1);
    QCOMPARE(in->get_data(), QVariant(1));
    QCOMPARE(shown->text(), QStringLiteral("Transfer\nSent: 1"));
    out->put_data(2);
    pressed->put_data(false);
    pressed->put_data(true);
    QCOMPARE(changes, 2);
    QCOMPARE(in->get_data(), QVariant(2));
    // Holding the invisible button transfers once.
    pressed->put_data(false);
    QPushButton* invisible = button->main_gui()->invisible_button();
    emit invisible->pressed();
    emit invisible->pressed();
    emit invisible->released();
    QCOMPARE(changes, 3);
    button->config_gui()->transfer_button()->click();
    QCOMPARE(changes, 4);
    QCOMPARE(
        button->create_widget_config_string(),
        QVariant(QStringLiteral("{\"input_port_path\":\"b/in\",\"output_port_path\":\"a/out\"}")));
    QVERIFY(!button->load_widget_config_string(QStringLiteral("[]")));
    QCOMPARE(button->get_main_gui(), button->main_gui());
    QCOMPARE(button->get_config_gui(), button->config_gui());
    button.reset();
    QVERIFY(!s.router()->has_input_port(
        QStringLiteral("tuvi/widget_grid_1/data_transfer_button1/pressed")));
}

void TstOruWidgets::data_transfer_sent_texts_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << QVariant() << "Sent: nothing";
    QTest::newRow("number") << QVariant(42) << "Sent: 42";
    QTest::newRow("bool") << QVariant(true) << "Sent: true";
    QTest::newRow("lines folded") << QVariant(QStringLiteral("a\nb")) << "Sent: a b";
    QTest::newRow("long text shortened") << QVariant(QStringLiteral("abcdefghijklmnopqrstuvwxyz"))
                                         << "Sent: abcdefghijklmnopqrstuvw…";
    QTest::newRow("image") << QVariant(QImage(32, 16, QImage::Format_RGB32))
                           << "Sent: an image 32×16";
    QTest::newRow("list") << QVariant(QVariantList{1, 2}) << "Sent: a QVariantList";
}

void TstOruWidgets::data_transfer_sent_texts() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(oru_widgets::sent_text(value), text);
}

void TstOruWidgets::data_transfer_button_on_a_panel_has_no_port() {
    PanelShell s;
    s.publish(QStringLiteral("button"),
              [] { return static_cast<QObject*>(new oru_widgets::DataTransferButton); });
    auto* c = s.add(QStringLiteral("button"), QRect(0, 0, 160, 120));
    QVERIFY(c->get_config_canvas());
    QVERIFY(!s.router()->has_input_port(QStringLiteral("tuvi/p/data_transfer_button.1/pressed")));
    // Its face is worked by finger 0 through the frame.
    s.router()->add_output_port(QStringLiteral("a/out"), QStringLiteral("v"));
    auto* in = s.router()->add_input_port(QStringLiteral("b/in"));
    auto* button = dynamic_cast<oru_widgets::DataTransferButton*>(c->get_widget());
    button->load_widget_config_string(
        QStringLiteral("{\"output_port_path\":\"a/out\",\"input_port_path\":\"b/in\"}"));
    s.finger(0, {80, 60}, true);
    QVERIFY(button->main_gui()->toggle_button()->isChecked());
    s.finger(0, {80, 60}, false);
    QVERIFY(!button->main_gui()->toggle_button()->isChecked());
    QCOMPARE(in->get_data(), QVariant(QStringLiteral("v")));
}

void TstOruWidgets::image_viewer_ports() {
    CoreFixture f;
    auto w = bare<oru_widgets::ImageViewerWidget>(tuvi::widget_meta::PREFIX,
                                                  QStringLiteral("tuvi/p/viewer.1/"));
    auto* in = qobject_cast<data_router::InputPort*>(
        f.router()->get_input_port(QStringLiteral("tuvi/p/viewer.1/image")));
    auto* out = f.router()->get_output_port(QStringLiteral("tuvi/p/viewer.1/image"));
    QVERIFY(in && out);
    for (QObject* port : {static_cast<QObject*>(in), out}) {
        QCOMPARE(platform::get_meta(port, QStringLiteral("data_type")),
                 QVariant(QStringLiteral("image")));
        QCOMPARE(platform::get_meta(port, QStringLiteral("port_class")), QVariant(0));
        QCOMPARE(platform::get_meta(port, QStringLiteral("port")).value<QObject*>(), port);
    }
    QCOMPARE(qobject_cast<data_router::OutputPort*>(out)->get_data(), QVariant(QStringLiteral("")));
    QCOMPARE(w->ports()->get_output_port(QStringLiteral("image")), out);
    auto* gui = qobject_cast<oru_widgets::ImageViewerMainGui*>(w->get_main_gui());
    // Without an image: a dashed frame along the edge, on an otherwise empty middle.
    gui->resize(160, 120);
    const auto shot_of = [gui] {
        QImage shot(gui->size(), QImage::Format_ARGB32);
        shot.fill(Qt::black);
        gui->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        return shot;
    };
    const QImage empty = shot_of();
    int framed = 0;
    for (int x = 10; x < 150; ++x)
        framed += QColor(empty.pixel(x, 2)).lightness() > 60;
    QVERIFY2(framed > 30 && framed < 130, qPrintable(QString::number(framed))); // dashes
    QCOMPARE(QColor(empty.pixel(80, 20)), QColor(Qt::black));
    in->put_data(QStringLiteral("not an image"));
    QVERIFY(!gui->has_picture());
    in->put_data(QImage());
    QVERIFY(!gui->has_picture());
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    in->put_data(red);
    QVERIFY(gui->has_picture());
    gui->resize(40, 20);
    QImage shot(40, 20, QImage::Format_RGB32);
    gui->render(&shot);
    QCOMPARE(QColor(shot.pixel(39, 19)), QColor(Qt::red));
    QCOMPARE(w->create_widget_config_string(), QVariant(QStringLiteral("")));
    QVERIFY(w->load_widget_config_string(QStringLiteral("anything")));
    w.reset();
    QVERIFY(!f.router()->has_input_port(QStringLiteral("tuvi/p/viewer.1/image")));
}

void TstOruWidgets::data_control_label_sits_above_centre() {
    oru_widgets::DataControl control;
    control.set_label(QStringLiteral("tuvi/p/x"));
    const QRect g = control.label()->geometry();
    QVERIFY(std::abs(g.center().x() - control.width() / 2) <= 1);
    QVERIFY(std::abs(g.center().y() - (control.height() / 2 - 24)) <= 1);
}

void TstOruWidgets::task_widget_shows_a_task() {
    PanelShell s;
    oru_widgets::TaskWidget w;
    w.display_task(9999);
    QCOMPARE(w.task_id(), -1);
    w.display_task(s.task);
    QCOMPARE(w.task_id(), s.task);
    QCOMPARE(w.window()->get_canvas(), s.canvas);
    QCOMPARE(w.size(), s.canvas->size());
}

void TstOruWidgets::focused_widget_cleared_then_canvas_hidden() {
    PanelShell s;
    auto* c = s.add(QStringLiteral("text"), QRect(0, 0, 240, 160));
    s.finger(0, {100, 80}, true);
    s.finger(0, {100, 80}, false);
    QVERIFY(c->get_widget_frame()->hasFocus());
    c->update(); // waiting for a repaint of its view
    s.panel->clear();
    s.shell.fixture->engine().flush_end_of_frame();
    // The canvas hides its content when no window shows it any more.
    s.canvas->set_rendering(false);
    s.canvas->set_rendering(true);
    QVERIFY(s.panel->get_widget_containers().isEmpty());
    delete s.canvas;
}

TUVI_TEST_MAIN_ON_SCREEN(TstOruWidgets, 480, 864)

#include "tst_oru_widgets.moc"
