#include "host_clipboard_io_ports/host_clipboard_io_ports.h"
#include "io_ports_connector/io_ports_connector.h"
#include "io_ports_connector/io_ports_connector_gui.h"
#include "io_ports_connector/io_ports_connector_module.h"
#include "platform/scene_registry.h"
#include "pointer_io_ports/pointer_io_ports.h"
#include "pointer_io_ports/pointer_module.h"
#include "tuvi/lib/node_selector.h"
#include "tuvi/tst_canvas_support.h"

#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace tuvi_test;
using io_ports_connector::IoPortsConnectorGui;
using io_ports_connector::IoPortsConnectorModule;

namespace {

// One run of the application: the start-up object spawns the start-up modules
// of this build (clipboard, pointer, connector) into a shell on a phone screen.
struct Run {
    explicit Run(const QByteArray& saved = {}) {
        if (!saved.isNull())
            CoreFixture::write_file(
                shell.fixture->data_dir() + QStringLiteral("etc/io_ports_connector.conf"), saved);
        QObject* startup = platform::SceneRegistry::instance(QStringLiteral("tuvi/startup"));
        startup->setParent(shell.fixture->root());
        platform::make_ready(startup);
        for (QObject* m : shell.core()->get_modules()) {
            if (auto* c = qobject_cast<IoPortsConnectorModule*>(m))
                connector = c;
            if (auto* p = qobject_cast<pointer_io_ports::PointerIoPorts*>(m))
                pointer = p;
        }
        settle();
    }
    void settle() {
        shell.fixture->engine().flush_end_of_frame();
        QCoreApplication::processEvents();
        shell.fixture->engine().flush_end_of_frame();
    }
    void tap(QWidget* control) {
        QVERIFY2(control && control->isVisible(),
                 control ? qPrintable(control->objectName()) : "no control");
        const QPointF at =
            control_in_view(shell.wm->window(), shell.view, control, control->rect().center());
        shell.root()->handle_event(touch(0, at, true));
        shell.root()->handle_event(touch(0, at, false));
        settle();
    }
    void pick(tuvi::NodeSelector* selector, const QStringList& labels) {
        for (const QString& label : labels) {
            QWidget* entry = nullptr;
            for (tuvi::NodeItem* item : selector->entry_items()->findChildren<tuvi::NodeItem*>())
                if (item->get_text() == label)
                    entry = item;
            QVERIFY2(entry, qPrintable(label));
            tap(entry);
        }
    }
    QByteArray saved() const {
        QFile f(IoPortsConnectorGui::conf_path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    Shell shell{{480, 800}};
    IoPortsConnectorModule* connector = nullptr;
    pointer_io_ports::PointerIoPorts* pointer = nullptr;
};

} // namespace

// A person wires the clipboard to the pointer's capture, saves, starts again, and
// copying "true" captures the pointer.
class TstConnectorJourney : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void wire_save_restart_and_use();
};

void TstConnectorJourney::initTestCase() {
    tuvi::register_scenes();
    io_ports_connector::register_scenes();
    host_clipboard_io_ports::register_scenes();
    pointer_io_ports::register_scenes();
}

void TstConnectorJourney::wire_save_restart_and_use() {
    QByteArray saved;
    {
        Run run;
        QVERIFY(run.connector);
        run.shell.wm->show_task(run.connector->task_id());
        run.settle();
        IoPortsConnectorGui* gui = run.connector->gui();
        run.tap(gui->button(QStringLiteral("add_connection_button")));
        run.pick(gui->output_port_selector(),
                 {QStringLiteral("localhost >"), QStringLiteral("linux >"),
                  QStringLiteral("clipboard >"), QStringLiteral("text")});
        run.pick(gui->input_port_selector(), {QStringLiteral("tuvi >"), QStringLiteral("pointer >"),
                                              QStringLiteral("captured")});
        QCOMPARE(gui->items().size(), 1);
        run.tap(gui->button(QStringLiteral("save_button")));
        saved = run.saved();
    }
    QCOMPARE(saved, QByteArray("{\"version\":0,\"connections\":[{\"disabled\":false,"
                               "\"input\":\"tuvi/pointer/captured\",\"output\":\"localhost/linux/"
                               "clipboard/text\"}]}"));

    Run run(saved);
    QVERIFY(run.pointer);
    auto* r = run.shell.fixture->router();
    QVERIFY(r->has_connection(QStringLiteral("localhost/linux/clipboard/text"),
                              QStringLiteral("tuvi/pointer/captured")));
    QVERIFY(!run.pointer->captured());
    QGuiApplication::clipboard()->setText(QStringLiteral("true"));
    run.shell.fixture->engine().step_frame();
    QVERIFY(run.pointer->captured());
    QGuiApplication::clipboard()->setText(QStringLiteral("false"));
    run.shell.fixture->engine().step_frame();
    QVERIFY(!run.pointer->captured());
    // The start wrote nothing.
    QCOMPARE(run.saved(), saved);
}

TUVI_TEST_MAIN_ON_SCREEN(TstConnectorJourney, 480, 800)
#include "tst_connector_journey.moc"
