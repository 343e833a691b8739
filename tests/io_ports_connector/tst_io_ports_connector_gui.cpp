#include "io_ports_connector/connection_item.h"
#include "io_ports_connector/io_ports_connector.h"
#include "io_ports_connector/io_ports_connector_gui.h"
#include "io_ports_connector/io_ports_connector_module.h"
#include "tuvi/lib/node_selector.h"
#include "tuvi/lib/scroller.h"
#include "tuvi/tst_canvas_support.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tuvi_test;
using io_ports_connector::ConnectionItem;
using io_ports_connector::IoPortsConnectorGui;

namespace {

// The connector's task shown in the shell, driven by touches on the root canvas.
struct Connector {
    explicit Connector(QSize size) : shell(size) {
        auto* r = shell.fixture->router();
        r->add_output_port(QStringLiteral("pad/stick/x"), 0.25);
        r->add_output_port(QStringLiteral("pad/stick/y"));
        r->add_input_port(QStringLiteral("remote/pointer/x"));
        module = qobject_cast<io_ports_connector::IoPortsConnectorModule*>(
            shell.core()->spawn_module(QStringLiteral("io_ports_connector")));
        shell.wm->show_task(module->task_id());
        settle();
    }
    IoPortsConnectorGui* gui() const { return module->gui(); }
    void settle() {
        shell.fixture->engine().flush_end_of_frame();
        QCoreApplication::processEvents();
        shell.fixture->engine().flush_end_of_frame();
    }
    // A tap on the middle of a control of the connector's canvas.
    void tap(QWidget* control) {
        QVERIFY2(control && control->isVisible(),
                 control ? qPrintable(control->objectName()) : "no control");
        const QPointF at =
            control_in_view(shell.wm->window(), shell.view, control, control->rect().center());
        shell.root()->handle_event(touch(0, at, true));
        shell.fixture->engine().advance(0.1);
        shell.root()->handle_event(touch(0, at, false));
        settle();
    }
    QWidget* entry(tuvi::NodeSelector* selector, const QString& label) const {
        const auto items = selector->entry_items()->findChildren<tuvi::NodeItem*>();
        for (tuvi::NodeItem* item : items)
            if (item->get_text() == label)
                return item;
        return nullptr;
    }
    // Taps the entries of a selector one level after the other.
    void pick(tuvi::NodeSelector* selector, const QStringList& labels) {
        for (const QString& label : labels) {
            QWidget* e = entry(selector, label);
            QVERIFY2(e, qPrintable(label));
            tap(e);
        }
    }
    QPushButton* button(const QString& name) const { return gui()->button(name); }

    Shell shell;
    io_ports_connector::IoPortsConnectorModule* module = nullptr;
};

} // namespace

class TstIoPortsConnectorGui : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void add_toggle_remove_save_by_touch_data();
    void add_toggle_remove_save_by_touch();
    void cancel_goes_back_to_the_list();
    void changes_saved_on_the_way_out();
    void path_row_shows_the_current_level();
};

void TstIoPortsConnectorGui::initTestCase() {
    tuvi::register_scenes();
    io_ports_connector::register_scenes();
}

void TstIoPortsConnectorGui::add_toggle_remove_save_by_touch_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("phone") << QSize(480, 800);
    QTest::newRow("desktop") << QSize(1280, 800);
}

void TstIoPortsConnectorGui::add_toggle_remove_save_by_touch() {
    QFETCH(QSize, size);
    Connector c(size);
    auto* r = c.shell.fixture->router();
    IoPortsConnectorGui* gui = c.gui();
    QCOMPARE(c.shell.wm->window()->get_canvas(), c.module->canvas());

    // Add: the output selector, then the input selector, then the list again.
    c.tap(c.button(QStringLiteral("add_connection_button")));
    QVERIFY(gui->output_port_selector()->isVisible());
    QVERIFY(!gui->input_port_selector()->isVisible());
    QVERIFY(!gui->items_container()->isVisible());
    c.pick(gui->output_port_selector(),
           {QStringLiteral("pad >"), QStringLiteral("stick >"), QStringLiteral("x")});
    QVERIFY(!gui->output_port_selector()->isVisible());
    QVERIFY(gui->input_port_selector()->isVisible());
    c.pick(gui->input_port_selector(),
           {QStringLiteral("remote >"), QStringLiteral("pointer >"), QStringLiteral("x")});
    QVERIFY(!gui->input_port_selector()->isVisible());
    QVERIFY(gui->items_container()->isVisible());
    QCOMPARE(gui->items().size(), 1);
    ConnectionItem* item = gui->items().first();
    QCOMPARE(item->key(), QStringLiteral("pad/stick/x->remote/pointer/x"));
    QVERIFY(r->has_connection(QStringLiteral("pad/stick/x"), QStringLiteral("remote/pointer/x")));
    QCOMPARE(
        qobject_cast<data_router::InputPort*>(r->get_input_port(QStringLiteral("remote/pointer/x")))
            ->get_data(),
        QVariant(0.25));
    QVERIFY(item->isVisible());
    QCOMPARE(item->findChild<QLabel*>(QStringLiteral("output_port_path_label"))->text(),
             QStringLiteral("pad/stick/x"));

    // Picking the same pair again lists nothing new. The selectors start again
    // where the user left them.
    c.tap(c.button(QStringLiteral("add_connection_button")));
    QCOMPARE(gui->output_port_selector()->current_object()->objectName(), QStringLiteral("stick"));
    c.pick(gui->output_port_selector(), {QStringLiteral("x")});
    c.pick(gui->input_port_selector(), {QStringLiteral("x")});
    QCOMPARE(gui->items().size(), 1);
    // A second pair.
    c.tap(c.button(QStringLiteral("add_connection_button")));
    c.pick(gui->output_port_selector(), {QStringLiteral("y")});
    c.pick(gui->input_port_selector(), {QStringLiteral("x")});
    QCOMPARE(gui->items().size(), 2);

    // Toggle acts on the item tapped last.
    c.tap(c.button(QStringLiteral("toggle_connection_button")));
    QVERIFY(!item->is_connection_disabled());
    c.tap(item);
    QCOMPARE(gui->selected_item(), item);
    QVERIFY(item->isChecked());
    c.tap(c.button(QStringLiteral("toggle_connection_button")));
    QVERIFY(item->is_connection_disabled());
    QVERIFY(!r->has_connection(QStringLiteral("pad/stick/x"), QStringLiteral("remote/pointer/x")));
    QVERIFY(item->isChecked());

    // Save writes what the list shows; the user is told.
    c.tap(c.button(QStringLiteral("save_button")));
    QFile f(IoPortsConnectorGui::conf_path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(
        f.readAll(),
        QByteArray(
            "{\"version\":0,\"connections\":["
            "{\"disabled\":true,\"input\":\"remote/pointer/x\",\"output\":\"pad/stick/x\"},"
            "{\"disabled\":false,\"input\":\"remote/pointer/x\",\"output\":\"pad/stick/y\"}]}"));
    QVERIFY(gui->status_label()->isVisible());
    QCOMPARE(gui->status_label()->text(), QStringLiteral("Saved 2 connections."));

    c.tap(c.button(QStringLiteral("toggle_connection_button")));
    QVERIFY(!item->is_connection_disabled());
    QVERIFY(r->has_connection(QStringLiteral("pad/stick/x"), QStringLiteral("remote/pointer/x")));
    QVERIFY(!gui->status_label()->isVisible()); // changed since the save

    // Remove the second item, picked by a tap, and its connection.
    ConnectionItem* second = gui->items().last();
    c.tap(second);
    QVERIFY(!item->isChecked());
    c.tap(c.button(QStringLiteral("remove_connection_button")));
    QCOMPARE(gui->items(), QList<ConnectionItem*>{item});
    QVERIFY(!r->has_connection(QStringLiteral("pad/stick/y"), QStringLiteral("remote/pointer/x")));
    QVERIFY(r->has_connection(QStringLiteral("pad/stick/x"), QStringLiteral("remote/pointer/x")));
    QVERIFY(!gui->selected_item());
    c.tap(c.button(QStringLiteral("remove_connection_button")));
    QCOMPARE(gui->items().size(), 1);
}

// Leaving the application saves what the user changed and did not save; a list
// left as it was loaded is not written.
void TstIoPortsConnectorGui::changes_saved_on_the_way_out() {
    Connector c({1280, 800});
    const QString path = IoPortsConnectorGui::conf_path();
    QFile::remove(path);
    c.shell.core()->prepare_quit();
    QVERIFY(!QFile::exists(path));
    c.tap(c.button(QStringLiteral("add_connection_button")));
    c.pick(c.gui()->output_port_selector(),
           {QStringLiteral("pad >"), QStringLiteral("stick >"), QStringLiteral("x")});
    c.pick(c.gui()->input_port_selector(),
           {QStringLiteral("remote >"), QStringLiteral("pointer >"), QStringLiteral("x")});
    c.shell.core()->prepare_quit();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("\"output\":\"pad/stick/x\""));
    // Saved once: a second way out does not write it again.
    f.close();
    QVERIFY(QFile::remove(path));
    c.shell.core()->prepare_quit();
    QVERIFY(!QFile::exists(path));
}

void TstIoPortsConnectorGui::cancel_goes_back_to_the_list() {
    Connector c({480, 800});
    IoPortsConnectorGui* gui = c.gui();
    for (auto* selector : {gui->output_port_selector(), gui->input_port_selector()}) {
        c.tap(c.button(QStringLiteral("add_connection_button")));
        if (selector == gui->input_port_selector())
            c.pick(gui->output_port_selector(),
                   {QStringLiteral("pad >"), QStringLiteral("stick >"), QStringLiteral("y")});
        QVERIFY(selector->isVisible());
        c.tap(selector->findChild<QPushButton*>(QStringLiteral("cancel_button")));
        QVERIFY(!gui->output_port_selector()->isVisible());
        QVERIFY(!gui->input_port_selector()->isVisible());
        QVERIFY(gui->items_container()->isVisible());
        QVERIFY(c.button(QStringLiteral("save_button"))->isVisible());
    }
    QVERIFY(gui->items().isEmpty());
    // A level that went away while the selector was hidden gives way to the root.
    c.shell.fixture->router()->remove_port(
        c.shell.fixture->router()->get_output_port(QStringLiteral("pad/stick/x")));
    c.shell.fixture->router()->remove_port(
        c.shell.fixture->router()->get_output_port(QStringLiteral("pad/stick/y")));
    c.settle();
    c.tap(c.button(QStringLiteral("add_connection_button")));
    QCOMPARE(gui->output_port_selector()->current_object(),
             c.shell.fixture->router()->output_root());
    QVERIFY(!c.entry(gui->output_port_selector(), QStringLiteral("pad >")));
}

void TstIoPortsConnectorGui::path_row_shows_the_current_level() {
    Connector c({480, 800});
    c.shell.fixture->router()->add_output_port(
        QStringLiteral("a_rather_long_device_name/with_a_long_subsystem_name/and_a_group/x"));
    IoPortsConnectorGui* gui = c.gui();
    c.tap(c.button(QStringLiteral("add_connection_button")));
    c.pick(gui->output_port_selector(),
           {QStringLiteral("a_rather_long_device_name >"),
            QStringLiteral("with_a_long_subsystem_name >"), QStringLiteral("and_a_group >")});
    tuvi::NodeSelector* selector = gui->output_port_selector();
    QCOMPARE(selector->current_object()->objectName(), QStringLiteral("and_a_group"));
    const auto buttons =
        selector->path_items()->findChildren<QPushButton*>(QStringLiteral("path_button"));
    QCOMPARE(buttons.size(), 4);
    auto* scroller = selector->findChild<tuvi::ScrollerContainer*>(QStringLiteral("scroller"));
    QVERIFY(selector->path_items()->width() > scroller->width());
    // The current level's button lies inside the visible part of the row.
    QPushButton* current = nullptr;
    for (QPushButton* b : buttons)
        if (b->text() == QLatin1String("and_a_group"))
            current = b;
    QVERIFY(current);
    const QRect shown(current->mapTo(scroller, QPoint(0, 0)), current->size());
    QVERIFY2(scroller->rect().contains(shown), qPrintable(QStringLiteral("%1,%2 %3 in %4")
                                                              .arg(shown.x())
                                                              .arg(shown.y())
                                                              .arg(shown.width())
                                                              .arg(scroller->width())));
}

TUVI_TEST_MAIN_ON_SCREEN(TstIoPortsConnectorGui, 1280, 800)
#include "tst_io_ports_connector_gui.moc"
