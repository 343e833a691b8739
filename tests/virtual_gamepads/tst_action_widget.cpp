#include "support/core_fixture.h"
#include "support/input_events.h"

#include "platform/func_ref.h"
#include "platform/node.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/lib/widget_contract.h"
#include "virtual_gamepads/multipad/multipad.h"
#include "virtual_gamepads/multipad/multipad_control.h"
#include "virtual_gamepads/multipad/multipad_icon.h"
#include "virtual_gamepads/virtual_gamepads_module.h"
#include "virtual_gamepads/widgets/action_widget/action_widget.h"
#include "virtual_gamepads/widgets/action_widget/config_gui.h"
#include "virtual_gamepads/widgets/action_widget/main_gui.h"
#include "virtual_gamepads/widgets/widgets_factory.h"

#include <QButtonGroup>
#include <QFontInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

using namespace virtual_gamepads;
using platform::InputEvent;
using tuvi_test::touch;

Q_DECLARE_METATYPE(QList<QPointF>)

namespace {

class FakeHost : public tuvi::WidgetHostApi {
  public:
    bool enable_widget_frame_input(QObject*) override { return true; }
};

// A core with the module's factories, and widgets made by them as a host makes
// them: metadata set, sized, readied.
struct World {
    World() {
        module = new VirtualGamepadsModule;
        module->setParent(fixture.root());
        platform::make_ready(module);
    }
    ~World() {
        for (ActionWidget* w : widgets)
            delete w;
        delete module;
    }
    QVariantMap task(int type) const {
        return fixture.core()
            ->get_task_properties(module->widgets_factory()->task_id(type))
            .toMap();
    }
    ActionWidget* make(int type, QSize size = {200, 100},
                       const QString& prefix = QStringLiteral("w")) {
        const auto create =
            platform::FuncRef::from(task(type).value(tuvi::factory_keys::CREATE_WIDGET_FUNC));
        auto* w = dynamic_cast<ActionWidget*>(create.call().value<QObject*>());
        if (!w)
            return nullptr;
        widgets.append(w);
        tuvi::set_widget_meta(w, tuvi::widget_meta::PREFIX, prefix + QLatin1Char('/'));
        tuvi::set_widget_meta(w, tuvi::widget_meta::HOST_API, tuvi::object_value(&host));
        tuvi::set_widget_meta(w, tuvi::widget_meta::ROOT_NODE, tuvi::object_value(w));
        w->resize(size);
        platform::make_ready(w);
        return w;
    }
    QVariant value(const QString& path) const {
        auto* port =
            qobject_cast<data_router::OutputPort*>(fixture.router()->get_output_port(path));
        return port ? port->get_data() : QVariant(QStringLiteral("no port"));
    }
    tuvi_test::CoreFixture fixture;
    FakeHost host;
    VirtualGamepadsModule* module;
    QList<ActionWidget*> widgets;
};

QList<Multipad*> pads_of(ActionWidget* w) {
    QList<Multipad*> out;
    for (MultipadControl* c : w->main_gui()->pads())
        out.append(c->multipad());
    return out;
}

QVariantMap pad(const ActionWidget* w, int i) {
    return pad_config(w->config(), i);
}

int sub_value(const ActionWidget* w, int i, const QString& sub, const QString& key) {
    return pad(w, i).value(sub).toMap().value(key).toInt();
}

} // namespace

class TestActionWidget : public QObject {
    Q_OBJECT
  private slots:
    void factories_data();
    void factories();
    void two_pads_split_along_the_diagonal();
    void both_pads_port_paths();
    void one_pad_covers_the_widget();
    void resize_rebuilds_the_pads();
    void saved_dpad_through_the_stick_factory();
    void config_round_trip();
    void partial_configs_take_defaults_data();
    void partial_configs_take_defaults();
    void invalid_texts_keep_the_configuration_data();
    void invalid_texts_keep_the_configuration();
    void config_gui_objects();
    void mode_switch_keeps_each_modes_settings();
    void two_pads_button();
    void configure_pad_two();
    void sliders_change_the_pads_at_once();
    void slider_ranges_clamp_loaded_values();
    void threshold_follows_the_radius();
    void draws_its_pads();
    void rebuilt_while_held_lets_go();
};

void TestActionWidget::factories_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pads");
    QTest::addColumn<QString>("mode");
    QTest::newRow("stick") << int(TYPE_STICK) << QStringLiteral("Gamepad Widget (Stick)") << 1
                           << QStringLiteral("stick");
    QTest::newRow("dpad") << int(TYPE_DPAD) << QStringLiteral("Gamepad Widget (DPad)") << 1
                          << QStringLiteral("dpad");
    QTest::newRow("1 button") << int(TYPE_SINGLE_BUTTON)
                              << QStringLiteral("Gamepad Widget (1 Button)") << 1
                              << QStringLiteral("button");
    QTest::newRow("2 buttons") << int(TYPE_DUAL_BUTTON)
                               << QStringLiteral("Gamepad Widget (2 Buttons)") << 2
                               << QStringLiteral("button");
    QTest::newRow("trigger") << int(TYPE_TRIGGER) << QStringLiteral("Gamepad Widget (Trigger)") << 1
                             << QStringLiteral("trigger");
}

void TestActionWidget::factories() {
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(int, pads);
    QFETCH(QString, mode);
    World world;
    const QVariantMap t = world.task(type);
    QCOMPARE(t.value(tuvi::factory_keys::PRODUCT_NAME).toString(), name);
    QCOMPARE(t.value(tuvi::factory_keys::PRODUCT_ID).toString(),
             QStringLiteral("virtual_gamepads.action_widget"));
    // Published in the order of the types: the stick factory is found first by id.
    for (int other = 0; other < type; ++other)
        QVERIFY(world.module->widgets_factory()->task_id(other) <
                world.module->widgets_factory()->task_id(type));
    ActionWidget* w = world.make(type);
    QVERIFY(w);
    QCOMPARE(num_pads(w->config()), pads);
    QCOMPARE(w->main_gui()->pads().size(), pads);
    const QVariantList both = w->config().value(QStringLiteral("pad_configs")).toList();
    QCOMPARE(both.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(pad(w, i).value(QStringLiteral("mode")).toString(), mode);
        QCOMPARE(sub_value(w, i, QStringLiteral("stick_config"), QStringLiteral("radius")), 32);
        QCOMPARE(sub_value(w, i, QStringLiteral("stick_config"), QStringLiteral("threshold")), 0);
        QCOMPARE(pad(w, i)
                     .value(QStringLiteral("stick_config"))
                     .toMap()
                     .value(QStringLiteral("x_action")),
                 QVariant(QStringLiteral("axis_x")));
        QCOMPARE(pad(w, i)
                     .value(QStringLiteral("stick_config"))
                     .toMap()
                     .value(QStringLiteral("y_action")),
                 QVariant(QStringLiteral("axis_y")));
        QCOMPARE(sub_value(w, i, QStringLiteral("dpad_config"), QStringLiteral("radius")), 32);
        QCOMPARE(sub_value(w, i, QStringLiteral("dpad_config"), QStringLiteral("threshold")), 10);
        QCOMPARE(sub_value(w, i, QStringLiteral("button_config"), QStringLiteral("button_num")),
                 i + 1);
    }
    QCOMPARE(w->get_main_gui(), static_cast<QObject*>(w->main_gui()));
    QCOMPARE(w->get_config_gui(), static_cast<QObject*>(w->config_gui()));
    QVERIFY(!w->config_gui()->go_back());
}

void TestActionWidget::two_pads_split_along_the_diagonal() {
    World world;
    ActionWidget* w = world.make(TYPE_DUAL_BUTTON);
    const QList<Multipad*> pads = pads_of(w);
    QCOMPARE(pads.size(), 2);
    QCOMPARE(pads[0]->parentWidget()->objectName(), QStringLiteral("pad1"));
    QCOMPARE(pads[1]->parentWidget()->objectName(), QStringLiteral("pad2"));
    QCOMPARE(pads[0]->polygon(), (QList<QPointF>{{5, 95}, {5, 5}, {195, 95}}));
    QCOMPARE(pads[1]->polygon(), (QList<QPointF>{{195, 5}, {195, 95}, {5, 5}}));
    QVERIFY(pads[0]->is_on() && pads[1]->is_on());
    for (Multipad* p : pads)
        p->_widget_frame_input(touch({50, 50}, true));
    QVERIFY(pads[0]->is_active());
    QVERIFY(!pads[1]->is_active());
    QCOMPARE(world.value(QStringLiteral("w/pressed")), QVariant(true));
    QVERIFY(world.value(QStringLiteral("w/pad2/pressed")).isNull());
    for (Multipad* p : pads)
        p->_widget_frame_input(touch({150, 20}, true, 1));
    QVERIFY(pads[1]->is_active());
    QCOMPARE(world.value(QStringLiteral("w/pad2/pressed")), QVariant(true));
    // Every object reaches the widget's root through its metadata.
    QCOMPARE(tuvi::widget_root_of(pads[1]), static_cast<QObject*>(w));
    QCOMPARE(tuvi::host_api_of(pads[1]), static_cast<tuvi::WidgetHostApi*>(&world.host));
}

void TestActionWidget::both_pads_port_paths() {
    World world;
    ActionWidget* w = world.make(TYPE_DUAL_BUTTON);
    QCOMPARE(pads_of(w)[0]->port_paths(), QStringList{QStringLiteral("w/pressed")});
    QCOMPARE(pads_of(w)[1]->port_paths(), QStringList{QStringLiteral("w/pad2/pressed")});
    w->config_gui()->touchpad_page()->set_mode(QStringLiteral("stick"));
    QCOMPARE(pads_of(w)[0]->port_paths(),
             (QStringList{QStringLiteral("w/x_percent"), QStringLiteral("w/y_percent"),
                          QStringLiteral("w/x_pixels"), QStringLiteral("w/y_pixels"),
                          QStringLiteral("w/pressed")}));
    w->config_gui()->configure_pad(1);
    w->config_gui()->touchpad_page()->set_mode(QStringLiteral("dpad"));
    QCOMPARE(pads_of(w)[1]->port_paths(),
             (QStringList{QStringLiteral("w/pad2/x"), QStringLiteral("w/pad2/y"),
                          QStringLiteral("w/pad2/up"), QStringLiteral("w/pad2/down"),
                          QStringLiteral("w/pad2/left"), QStringLiteral("w/pad2/right"),
                          QStringLiteral("w/pad2/pressed")}));
    QCOMPARE(pads_of(w)[0]->mode(), Multipad::Stick);
    // The widget's ports go with it.
    world.widgets.removeAll(w);
    delete w;
    for (const char* path : {"w/pressed", "w/x_percent", "w/pad2/x", "w/pad2/pressed"})
        QVERIFY2(!world.fixture.router()->has_output_port(QString::fromLatin1(path)), path);
}

void TestActionWidget::one_pad_covers_the_widget() {
    World world;
    ActionWidget* w = world.make(TYPE_STICK, {200, 100});
    const QList<Multipad*> pads = pads_of(w);
    QCOMPARE(pads.size(), 1);
    QCOMPARE(pads[0]->polygon(), (QList<QPointF>{{5, 5}, {195, 5}, {195, 95}, {5, 95}}));
    QCOMPARE(w->main_gui()->pads().first()->icon_size(), 75);
    QCOMPARE(pads[0]->radius, 32);
    QCOMPARE(pads[0]->mode(), Multipad::Stick);
}

void TestActionWidget::resize_rebuilds_the_pads() {
    World world;
    ActionWidget* w = world.make(TYPE_DUAL_BUTTON, {200, 100});
    Multipad* old = pads_of(w)[0];
    QPointer<QWidget> old_control = old->parentWidget();
    w->show(); // a hidden widget hears of its new size only when shown
    w->resize(300, 400);
    QCOMPARE(w->main_gui()->size(), QSize(300, 400));
    const QList<Multipad*> pads = pads_of(w);
    QCOMPARE(pads.size(), 2);
    QVERIFY(!pads.contains(old));
    QCOMPARE(pads[0]->polygon(), (QList<QPointF>{{5, 395}, {5, 5}, {295, 395}}));
    QCOMPARE(pads[1]->polygon(), (QList<QPointF>{{295, 5}, {295, 395}, {5, 5}}));
    QCOMPARE(pads[0]->parentWidget()->size(), QSize(300, 400));
    // The old pad's ports went at once; the new pads hold the paths.
    QCOMPARE(pads[0]->port_paths(), QStringList{QStringLiteral("w/pressed")});
    QCOMPARE(pads[1]->port_paths(), QStringList{QStringLiteral("w/pad2/pressed")});
    world.fixture.engine().advance(0.1);
    QVERIFY(old_control.isNull());
}

void TestActionWidget::saved_dpad_through_the_stick_factory() {
    World world;
    ActionWidget* dpad = world.make(TYPE_DPAD, {200, 100}, QStringLiteral("a"));
    const QString text = dpad->create_widget_config_string().toString();
    ActionWidget* loaded = world.make(TYPE_STICK, {200, 100}, QStringLiteral("b"));
    QVERIFY(loaded->load_widget_config_string(text));
    QCOMPARE(pads_of(loaded)[0]->mode(), Multipad::DPad);
    QCOMPARE(pads_of(loaded)[0]->threshold, 10);
    QCOMPARE(loaded->config(), dpad->config());
    QCOMPARE(loaded->config_gui()->touchpad_page()->tabs()->currentIndex(), 1);
    ActionWidget* trigger = world.make(TYPE_TRIGGER, {200, 100}, QStringLiteral("c"));
    QCOMPARE(trigger->config_gui()->touchpad_page()->mode_buttons()->checkedId(), 3);
}

void TestActionWidget::config_round_trip() {
    World world;
    ActionWidget* w = world.make(TYPE_STICK, {200, 100}, QStringLiteral("a"));
    ConfigGui* gui = w->config_gui();
    gui->two_pads_button()->click();
    gui->touchpad_page()->stick_page()->radius()->slider()->setValue(77);
    gui->configure_pad(1);
    gui->touchpad_page()->mode_buttons()->button(2)->click();
    gui->touchpad_page()->button_page()->button_num()->slider()->setValue(9);
    const QString text = w->create_widget_config_string().toString();
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    QVERIFY(doc.isObject());
    QCOMPARE(doc[QStringLiteral("basic_config")][QStringLiteral("num_pads")].toInt(), 2);

    ActionWidget* back = world.make(TYPE_SINGLE_BUTTON, {200, 100}, QStringLiteral("b"));
    QVERIFY(back->load_widget_config_string(text));
    QCOMPARE(num_pads(back->config()), 2);
    QCOMPARE(sub_value(back, 0, QStringLiteral("stick_config"), QStringLiteral("radius")), 77);
    QCOMPARE(pad(back, 0).value(QStringLiteral("mode")).toString(), QStringLiteral("stick"));
    QCOMPARE(pad(back, 1).value(QStringLiteral("mode")).toString(), QStringLiteral("button"));
    QCOMPARE(sub_value(back, 1, QStringLiteral("button_config"), QStringLiteral("button_num")), 9);
    QCOMPARE(pads_of(back).size(), 2);
    QCOMPARE(pads_of(back)[0]->radius, 77);
    QVERIFY(!back->config_gui()->pad2_button()->isHidden());
    QVERIFY(back->config_gui()->two_pads_button()->isChecked());
    QCOMPARE(back->create_widget_config_string(), QVariant(text));
}

void TestActionWidget::partial_configs_take_defaults_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pads");
    QTest::addColumn<QString>("mode1");
    QTest::addColumn<int>("dpad_threshold1");
    QTest::addColumn<int>("button2");
    QTest::newRow("empty object, stick factory")
        << int(TYPE_STICK) << QStringLiteral("{}") << 1 << QStringLiteral("stick") << 10 << 2;
    QTest::newRow("empty object, 2-button widget") << int(TYPE_DUAL_BUTTON) << QStringLiteral("{}")
                                                   << 2 << QStringLiteral("button") << 10 << 2;
    QTest::newRow("one pad with a mode only")
        << int(TYPE_STICK) << QStringLiteral(R"({"pad_configs":[{"mode":"dpad"}]})") << 1
        << QStringLiteral("dpad") << 10 << 2;
    QTest::newRow("num_pads as a real")
        << int(TYPE_STICK) << QStringLiteral(R"({"basic_config":{"num_pads":2.0}})") << 2
        << QStringLiteral("stick") << 10 << 2;
    QTest::newRow("sub-object partly given")
        << int(TYPE_STICK)
        << QStringLiteral(R"({"pad_configs":[{"dpad_config":{"radius":50}},{"button_config":{}}]})")
        << 1 << QStringLiteral("stick") << 10 << 2;
    QTest::newRow("values of the wrong kind")
        << int(TYPE_STICK)
        << QStringLiteral(R"({"basic_config":"x","pad_configs":[{"mode":3,"dpad_config":)"
                          R"({"threshold":"big"}},7]})")
        << 1 << QStringLiteral("stick") << 10 << 2;
    QTest::newRow("more than two pads")
        << int(TYPE_STICK)
        << QStringLiteral(
               R"({"pad_configs":[{"mode":"button"},{"button_config":{"button_num":5}},{}]})")
        << 1 << QStringLiteral("button") << 10 << 5;
}

void TestActionWidget::partial_configs_take_defaults() {
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(int, pads);
    QFETCH(QString, mode1);
    QFETCH(int, dpad_threshold1);
    QFETCH(int, button2);
    World world;
    ActionWidget* w = world.make(type);
    QVERIFY(w->load_widget_config_string(text));
    QCOMPARE(num_pads(w->config()), pads);
    QCOMPARE(w->main_gui()->pads().size(), pads);
    QCOMPARE(w->config().value(QStringLiteral("pad_configs")).toList().size(), 2);
    QCOMPARE(pad(w, 0).value(QStringLiteral("mode")).toString(), mode1);
    QCOMPARE(sub_value(w, 0, QStringLiteral("dpad_config"), QStringLiteral("threshold")),
             dpad_threshold1);
    QCOMPARE(sub_value(w, 1, QStringLiteral("button_config"), QStringLiteral("button_num")),
             button2);
    for (int i = 0; i < 2; ++i)
        for (const char* sub : {"stick_config", "dpad_config"})
            QVERIFY(sub_value(w, i, QString::fromLatin1(sub), QStringLiteral("radius")) >= 8);
}

void TestActionWidget::invalid_texts_keep_the_configuration_data() {
    QTest::addColumn<QVariant>("text");
    QTest::newRow("not JSON") << QVariant(QStringLiteral("{\"basic_config\":"));
    QTest::newRow("a list") << QVariant(QStringLiteral("[1,2]"));
    QTest::newRow("a number") << QVariant(QStringLiteral("2"));
    QTest::newRow("empty") << QVariant(QString());
    QTest::newRow("null") << QVariant();
}

void TestActionWidget::invalid_texts_keep_the_configuration() {
    QFETCH(QVariant, text);
    World world;
    ActionWidget* w = world.make(TYPE_DUAL_BUTTON);
    const QVariantMap before = w->config();
    QVERIFY(!w->load_widget_config_string(text));
    QCOMPARE(w->config(), before);
    QCOMPARE(w->main_gui()->pads().size(), 2);
}

void TestActionWidget::config_gui_objects() {
    World world;
    ActionWidget* w = world.make(TYPE_STICK);
    ConfigGui* gui = w->config_gui();
    for (const char* path : {"configure_pad1_button", "configure_pad2_button", "2_pads_button",
                             "touchpad_config_gui/mode_buttons", "touchpad_config_gui/tabs",
                             "touchpad_config_gui/tabs/stick_config_gui/radius/slider",
                             "touchpad_config_gui/tabs/stick_config_gui/threshold/value_label",
                             "touchpad_config_gui/tabs/dpad_config_gui/radius/slider",
                             "touchpad_config_gui/tabs/button_config_gui/button_num/slider",
                             "touchpad_config_gui/tabs/button_config_gui/button_num/value_label"})
        QVERIFY2(platform::find_node(gui, QString::fromLatin1(path)), path);
    QVERIFY(platform::find_node(w, QStringLiteral("main_gui/pads/pad1/multipad/polygon_util")));
    QVERIFY(platform::find_node(w, QStringLiteral("main_gui/icons")));
    QVERIFY(gui->pad2_button()->isHidden());
    QVERIFY(!gui->two_pads_button()->isChecked());
    QVERIFY(gui->pad1_button()->isChecked());
    QCOMPARE(gui->touchpad_page()->mode_buttons()->checkedId(), 0);
}

void TestActionWidget::mode_switch_keeps_each_modes_settings() {
    World world;
    ActionWidget* w = world.make(TYPE_STICK);
    TouchpadConfigGui* page = w->config_gui()->touchpad_page();
    page->stick_page()->radius()->slider()->setValue(50);
    page->stick_page()->threshold()->slider()->setValue(12);
    page->mode_buttons()->button(2)->click();
    QCOMPARE(pad(w, 0).value(QStringLiteral("mode")).toString(), QStringLiteral("button"));
    QCOMPARE(page->tabs()->currentIndex(), 2);
    QCOMPARE(pads_of(w)[0]->mode(), Multipad::Button);
    QCOMPARE(pads_of(w)[0]->radius, 16);
    page->mode_buttons()->button(1)->click();
    QCOMPARE(pads_of(w)[0]->mode(), Multipad::DPad);
    QCOMPARE(pads_of(w)[0]->radius, 32);
    page->mode_buttons()->button(0)->click();
    QCOMPARE(pads_of(w)[0]->mode(), Multipad::Stick);
    QCOMPARE(pads_of(w)[0]->radius, 50);
    QCOMPARE(pads_of(w)[0]->threshold, 12);
    QCOMPARE(sub_value(w, 0, QStringLiteral("stick_config"), QStringLiteral("radius")), 50);
    QCOMPARE(sub_value(w, 0, QStringLiteral("stick_config"), QStringLiteral("threshold")), 12);
    // The trigger: its own page, and back to the stick with the stick's settings.
    page->mode_buttons()->button(3)->click();
    QCOMPARE(pad(w, 0).value(QStringLiteral("mode")).toString(), QStringLiteral("trigger"));
    QCOMPARE(page->tabs()->currentWidget()->objectName(), QStringLiteral("trigger_config_gui"));
    QCOMPARE(pads_of(w)[0]->mode(), Multipad::Trigger);
    page->mode_buttons()->button(0)->click();
    QCOMPARE(pads_of(w)[0]->radius, 50);
}

void TestActionWidget::two_pads_button() {
    World world;
    ActionWidget* w = world.make(TYPE_STICK);
    ConfigGui* gui = w->config_gui();
    gui->two_pads_button()->click();
    QCOMPARE(num_pads(w->config()), 2);
    QCOMPARE(w->main_gui()->pads().size(), 2);
    QCOMPARE(pads_of(w)[1]->mode(), Multipad::Stick);
    QCOMPARE(pads_of(w)[1]->port_paths().first(), QStringLiteral("w/pad2/x_percent"));
    QVERIFY(gui->pad2_button()->isHidden());
    gui->load_widget_config(w->shared_config());
    QVERIFY(!gui->pad2_button()->isHidden());
    QVERIFY(gui->two_pads_button()->isChecked());
    gui->two_pads_button()->click();
    QCOMPARE(num_pads(w->config()), 1);
    QCOMPARE(w->main_gui()->pads().size(), 1);
    QVERIFY(!world.fixture.router()->has_output_port(QStringLiteral("w/pad2/pressed")));
}

void TestActionWidget::configure_pad_two() {
    World world;
    ActionWidget* w = world.make(TYPE_DUAL_BUTTON);
    ConfigGui* gui = w->config_gui();
    QVERIFY(!gui->pad2_button()->isHidden());
    auto* slider = gui->touchpad_page()->button_page()->button_num()->slider();
    QCOMPARE(slider->value(), 1);
    gui->pad2_button()->click();
    QVERIFY(gui->pad2_button()->isChecked());
    QVERIFY(!gui->pad1_button()->isChecked());
    QCOMPARE(gui->configured_pad(), 1);
    QCOMPARE(slider->value(), 2);
    slider->setValue(40);
    QCOMPARE(sub_value(w, 1, QStringLiteral("button_config"), QStringLiteral("button_num")), 40);
    QCOMPARE(sub_value(w, 0, QStringLiteral("button_config"), QStringLiteral("button_num")), 1);
    QCOMPARE(gui->touchpad_page()->button_page()->button_num()->value_label()->text(),
             QStringLiteral("40"));
    gui->pad1_button()->click();
    QCOMPARE(slider->value(), 1);
}

void TestActionWidget::sliders_change_the_pads_at_once() {
    World world;
    ActionWidget* w = world.make(TYPE_DPAD);
    ModeConfigGui* dpad = w->config_gui()->touchpad_page()->dpad_page();
    dpad->radius()->slider()->setValue(120);
    QCOMPARE(pads_of(w)[0]->radius, 120);
    QCOMPARE(dpad->radius()->value_label()->text(), QStringLiteral("120 px"));
    dpad->threshold()->slider()->setValue(30);
    QCOMPARE(pads_of(w)[0]->threshold, 30);
    QCOMPARE(dpad->threshold()->value_label()->text(), QStringLiteral("30 px (25 %)"));
    QCOMPARE(sub_value(w, 0, QStringLiteral("dpad_config"), QStringLiteral("radius")), 120);
    // The stick page is not the d-pad's.
    QCOMPARE(sub_value(w, 0, QStringLiteral("stick_config"), QStringLiteral("radius")), 32);
}

void TestActionWidget::slider_ranges_clamp_loaded_values() {
    World world;
    ActionWidget* w = world.make(TYPE_STICK);
    QVERIFY(w->load_widget_config_string(QStringLiteral(
        R"({"pad_configs":[{"mode":"stick","stick_config":{"radius":1000,"threshold":-4},)"
        R"("dpad_config":{"radius":2,"threshold":50},"button_config":{"button_num":500}}]})")));
    QCOMPARE(sub_value(w, 0, QStringLiteral("stick_config"), QStringLiteral("radius")), 200);
    QCOMPARE(sub_value(w, 0, QStringLiteral("stick_config"), QStringLiteral("threshold")), 0);
    QCOMPARE(sub_value(w, 0, QStringLiteral("dpad_config"), QStringLiteral("radius")), 8);
    QCOMPARE(sub_value(w, 0, QStringLiteral("dpad_config"), QStringLiteral("threshold")), 7);
    QCOMPARE(sub_value(w, 0, QStringLiteral("button_config"), QStringLiteral("button_num")), 128);
    QCOMPARE(pads_of(w)[0]->radius, 200);
    auto* stick = w->config_gui()->touchpad_page()->stick_page();
    QCOMPARE(stick->radius()->slider()->minimum(), 8);
    QCOMPARE(stick->radius()->slider()->maximum(), 200);
    auto* button = w->config_gui()->touchpad_page()->button_page();
    QCOMPARE(button->button_num()->slider()->minimum(), 1);
    QCOMPARE(button->button_num()->slider()->maximum(), 128);
}

void TestActionWidget::threshold_follows_the_radius() {
    World world;
    ActionWidget* w = world.make(TYPE_STICK);
    auto* stick = w->config_gui()->touchpad_page()->stick_page();
    QCOMPARE(stick->threshold()->slider()->maximum(), 28); // 90 % of 32
    stick->threshold()->slider()->setValue(28);
    stick->radius()->slider()->setValue(20);
    QCOMPARE(stick->threshold()->slider()->maximum(), 18);
    QCOMPARE(sub_value(w, 0, QStringLiteral("stick_config"), QStringLiteral("threshold")), 18);
    QCOMPARE(pads_of(w)[0]->threshold, 18);
    QCOMPARE(pads_of(w)[0]->radius, 20);
}

void TestActionWidget::draws_its_pads() {
    World world;
    ActionWidget* w = world.make(TYPE_DUAL_BUTTON, {200, 100});
    // As a canvas styles its content.
    tuvi::canvas_style::apply(w);
    QImage img(200, 100, QImage::Format_ARGB32);
    img.fill(Qt::black);
    w->render(&img, {}, {}, QWidget::DrawChildren);
    // Both triangles' outlines, 5 px inside their polygons, in the frame colour.
    QCOMPARE(img.pixel(10, 50), qRgb(0, 0, 128));
    QCOMPARE(img.pixel(190, 50), qRgb(0, 0, 128));
    QVERIFY(img.pixel(2, 50) != qRgb(0, 0, 128));
    // The glyphs keep their own size under the style.
    for (MultipadControl* c : w->main_gui()->pads()) {
        c->icon()->ensurePolished();
        QCOMPARE(QFontInfo(c->icon()->font()).pixelSize(), c->icon_size());
    }
}

void TestActionWidget::rebuilt_while_held_lets_go() {
    World world;
    ActionWidget* w = world.make(TYPE_STICK);
    auto* router = world.fixture.router();
    auto* axis = router->add_input_port(QStringLiteral("pc/axis_x"));
    auto* button = router->add_input_port(QStringLiteral("pc/button1"));
    QVERIFY(router->add_connection(QStringLiteral("w/x_percent"), QStringLiteral("pc/axis_x")));
    QVERIFY(router->add_connection(QStringLiteral("w/pressed"), QStringLiteral("pc/button1")));
    Multipad* p = pads_of(w)[0];
    p->_widget_frame_input(touch({50, 50}, true));
    InputEvent move = touch({82, 50}, true);
    move.kind = InputEvent::ScreenDrag;
    p->_widget_frame_input(move);
    QCOMPARE(axis->get_data(), QVariant(1.0));
    QCOMPARE(button->get_data(), QVariant(true));
    w->config_gui()->touchpad_page()->stick_page()->radius()->slider()->setValue(64);
    QCOMPARE(axis->get_data(), QVariant(0.0));
    QCOMPARE(button->get_data(), QVariant(false));
    QVERIFY(!pads_of(w)[0]->is_active());
}

QTEST_MAIN(TestActionWidget)
#include "tst_action_widget.moc"
