// The connector's GUI on a started core: host boxes, entry selection, scans,
// the column rule, the open-connection dialog and the recent list.
#include "network_scanners/network_scanner_service.h"
#include "network_scanners/network_scanners.h"
#include "network_scanners/scanner.h"
#include "platform/engine.h"
#include "platform/scene_registry.h"
#include "remote_connector/column_layout.h"
#include "remote_connector/interface_widget.h"
#include "remote_connector/interface_widget_container.h"
#include "remote_connector/main_gui.h"
#include "remote_connector/open_connection_dialog.h"
#include "remote_connector/remote_connector.h"
#include "remote_connector/remote_connector_module.h"
#include "support/core_fixture.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/services/host_info_service.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace remote_connector;
using network_scanners::NetworkScannerService;

namespace {

const QString FAKE_SCANNER = QStringLiteral("test/fake_scanner");

// Reports one RFB server of 10.1.1.1 once the frame it was made in has ended.
class FakeScanner : public network_scanners::Scanner {
    Q_OBJECT
  public:
    void ready() override {
        QPointer<FakeScanner> self(this);
        platform::Engine::instance()->defer([self] {
            if (self)
                emit self->service_discovered(
                    {{QStringLiteral("url"), QStringLiteral("rfb://10.1.1.1:0")},
                     {QStringLiteral("host"), QStringLiteral("10.1.1.1")},
                     {QStringLiteral("name"), QStringLiteral("RFB Server :0")},
                     {QStringLiteral("desc"),
                      QStringLiteral("RFB Server\nURL: rfb://10.1.1.1:0")}});
        });
    }
};

QVariantMap record(const QString& url, const QString& host, const QString& name) {
    return {{QStringLiteral("url"), url},
            {QStringLiteral("host"), host},
            {QStringLiteral("name"), name},
            {QStringLiteral("desc"), name + QStringLiteral("\nURL: ") + url}};
}

// A started core with the real resources; its scanner service runs only the
// fake scanner. Opened URLs of the schemes "test" and "vjoy" are recorded.
struct World {
    explicit World(bool spawn = true) {
        f = std::make_unique<tuvi_test::CoreFixture>(
            tuvi_test::source_path(QStringLiteral("resources")));
        service = qobject_cast<NetworkScannerService*>(
            f->core()->get_service(QStringLiteral("network_scanner_service")));
        for (const QString& p : service->scanner_paths())
            service->remove_scanner(p);
        service->add_scanner(FAKE_SCANNER);
        for (const char* scheme : {"test", "vjoy"})
            f->core()->register_url_handler(
                platform::FuncRef::make([this](const QVariant& url) { opened << url.toString(); }),
                QLatin1String(scheme), QString(), QImage());
        if (spawn)
            spawn_module();
    }
    void spawn_module() {
        module = qobject_cast<RemoteConnectorModule*>(
            f->core()->spawn_module(QStringLiteral("remote_connector")));
        gui = module ? module->gui() : nullptr;
    }
    // Ends the frame (and with it the scan asked for at opening) and the scan.
    void finish_scan() {
        f->engine().flush_end_of_frame();
        service->stop_scan();
        f->engine().flush_end_of_frame();
    }
    QString recent_file() const { return f->data_dir() + RECENT_FILE; }

    std::unique_ptr<tuvi_test::CoreFixture> f;
    NetworkScannerService* service = nullptr;
    RemoteConnectorModule* module = nullptr;
    MainGui* gui = nullptr;
    QStringList opened;
};

} // namespace

class TstRemoteConnector : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void module_adds_its_task();
    void scan_when_opened_with_progress_and_cancel();
    void services_of_one_address_share_a_box();
    void known_host_box_title_icon_colour_data();
    void known_host_box_title_icon_colour();
    void tap_a_then_b_twice_opens_b_once();
    void new_scan_clears_list_and_selection();
    void column_rule_data();
    void column_rule();
    void dialog_lists_every_registered_scheme();
    void recent_list_restored_and_opened_with_one_tap();
    void corrupt_recent_file_is_ignored_until_a_url_is_opened();
    void without_scanner_service_the_scan_button_is_hidden();
    void found_tab_hint_follows_the_scan();
};

void TstRemoteConnector::initTestCase() {
    tuvi::register_scenes();
    tuvi::services::register_scenes();
    network_scanners::register_scenes();
    remote_connector::register_scenes();
    platform::register_scene<FakeScanner>(FAKE_SCANNER);
}

void TstRemoteConnector::module_adds_its_task() {
    World w;
    QVERIFY(w.module);
    const tuvi::TaskHandle& task = w.module->task();
    QVERIFY(task.is_added());
    QCOMPARE(task.name(), QStringLiteral("Remote Connector"));
    QVERIFY(!task.icon().isNull());
    QCOMPARE(task.canvas(), w.module->canvas());
    QCOMPARE(platform::find_node(w.module, QStringLiteral("canvas")), w.module->canvas());
    QCOMPARE(w.module->canvas()->content(), w.gui);
    QCOMPARE(w.gui->objectName(), QStringLiteral("connector_gui"));
    for (const char* path : {"interfaces_panel/interfaces_scroller", "info_panel/info_widget/label",
                             "buttons/open_connection", "buttons/scan",
                             "scan_progress/cancel_button", "open_connection_dialog", "tabs"})
        QVERIFY2(
            w.gui->findChild<QWidget*>(QString::fromLatin1(path).section(QLatin1Char('/'), -1)),
            path);
    QCOMPARE(w.gui->tabs()->tabText(MainGui::TAB_FOUND), QStringLiteral("Found"));
    QCOMPARE(w.gui->tabs()->tabText(MainGui::TAB_RECENT), QStringLiteral("Recent"));
    w.gui->_show_tab(MainGui::TAB_RECENT);
    QCOMPARE(w.gui->tabs()->currentIndex(), MainGui::TAB_RECENT);
    w.gui->_show_tab(7);
    QCOMPARE(w.gui->tabs()->currentIndex(), MainGui::TAB_RECENT);
    const int id = w.module->task_id();
    w.finish_scan();
    delete w.module->parent();
    QVERIFY(!w.f->core()->get_task(id));
}

void TstRemoteConnector::scan_when_opened_with_progress_and_cancel() {
    World w;
    // The scan starts once the frame that opened the connector is over.
    QVERIFY(!w.service->is_scanning());
    QVERIFY(w.gui->scan_progress()->isHidden());
    w.f->engine().flush_end_of_frame();
    QVERIFY(w.service->is_scanning());
    QVERIFY(!w.gui->scan_progress()->isHidden());
    QCOMPARE(w.gui->progress_label()->text(), QStringLiteral("Scanning: 0 s of 10 s"));
    w.f->engine().advance(3.1);
    QCOMPARE(w.gui->records().size(), 1);
    QVERIFY(w.gui->host_box(QStringLiteral("10.1.1.1")));
    QCOMPARE(w.gui->progress_label()->text(), QStringLiteral("Scanning: 3 s of 10 s"));
    QCOMPARE(w.gui->progress_bar()->value(), 30);
    w.gui->cancel_button()->click();
    QVERIFY(!w.service->is_scanning());
    QVERIFY(w.gui->scan_progress()->isHidden());
    // The results stay until the next scan, which the scan button starts.
    QCOMPARE(w.gui->host_boxes().size(), 1);
    w.gui->scan_button()->click();
    QVERIFY(w.service->is_scanning());
    QVERIFY(w.gui->host_boxes().isEmpty());
    w.f->engine().advance(NetworkScannerService::SCAN_DURATION + 0.5);
    QVERIFY(!w.service->is_scanning());
    QVERIFY(w.gui->scan_progress()->isHidden());
    QCOMPARE(w.gui->host_boxes().size(), 1);
}

void TstRemoteConnector::services_of_one_address_share_a_box() {
    World w;
    w.finish_scan();
    emit w.service->scan_started();
    emit w.service->service_discovered(record(QStringLiteral("rfb://10.0.0.5:0"),
                                              QStringLiteral("10.0.0.5"),
                                              QStringLiteral("RFB Server :0")));
    emit w.service->service_discovered(record(QStringLiteral("rfb://10.0.0.6:0"),
                                              QStringLiteral("10.0.0.6"),
                                              QStringLiteral("RFB Server :0")));
    emit w.service->service_discovered(record(QStringLiteral("vjoy://10.0.0.5:44002"),
                                              QStringLiteral("10.0.0.5"),
                                              QStringLiteral("vJoy Server")));
    const QList<InterfaceWidgetContainer*> boxes = w.gui->host_boxes();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0]->objectName(), QStringLiteral("10.0.0.5"));
    QCOMPARE(boxes[0]->host_name(), QStringLiteral("10.0.0.5"));
    QCOMPARE(boxes[1]->objectName(), QStringLiteral("10.0.0.6"));
    QCOMPARE(boxes[0]->entries().size(), 2);
    QCOMPARE(boxes[1]->entries().size(), 1);
    InterfaceWidget* vjoy = boxes[0]->entries()[1];
    QCOMPARE(vjoy->url(), QStringLiteral("vjoy://10.0.0.5:44002"));
    QCOMPARE(vjoy->text(), QStringLiteral("vJoy Server"));
    QCOMPARE(vjoy->get_desc(), QStringLiteral("vJoy Server\nURL: vjoy://10.0.0.5:44002"));
    QCOMPARE(platform::find_node(boxes[0], QStringLiteral("VBoxContainer/interface_widgets"))
                 ->children()
                 .size(),
             3); // layout and two entries
    QCOMPARE(w.gui->records().size(), 3);

    // The same service announced again keeps its one entry, with the newer texts.
    vjoy->button()->click();
    QVariantMap again = record(QStringLiteral("vjoy://10.0.0.5:44002"), QStringLiteral("10.0.0.5"),
                               QStringLiteral("vJoy Server 2"));
    emit w.service->service_discovered(again);
    QCOMPARE(boxes[0]->entries().size(), 2);
    QCOMPARE(w.gui->entry_for_url(QStringLiteral("vjoy://10.0.0.5:44002")), vjoy);
    QCOMPARE(vjoy->text(), QStringLiteral("vJoy Server 2"));
    QCOMPARE(w.gui->info_text(), again.value(QStringLiteral("desc")).toString());
    QCOMPARE(w.gui->records().size(), 4);

    // A quib access point names its host; matched by the address it joins the box, which
    // takes the name. One of another address gets a box of its own, titled by the name.
    QVariantMap quib = record(QStringLiteral("quib://10.0.0.5:44001"), QStringLiteral("media-box"),
                              QStringLiteral("Media remote"));
    quib.insert(QStringLiteral("address"), QStringLiteral("10.0.0.5"));
    emit w.service->service_discovered(quib);
    QVariantMap lamp = record(QStringLiteral("quib://10.0.0.7:44001"), QStringLiteral("lamp"),
                              QStringLiteral("Lamp"));
    lamp.insert(QStringLiteral("address"), QStringLiteral("10.0.0.7"));
    emit w.service->service_discovered(lamp);
    emit w.service->service_discovered(record(QStringLiteral("rfb://10.0.0.7:1"),
                                              QStringLiteral("10.0.0.7"),
                                              QStringLiteral("RFB Server :1")));
    QCOMPARE(w.gui->host_boxes().size(), 3);
    QCOMPARE(boxes[0]->entries().size(), 3);
    QCOMPARE(boxes[0]->host_name(), QStringLiteral("media-box"));
    QCOMPARE(w.gui->host_box(QStringLiteral("media-box")), boxes[0]);
    InterfaceWidgetContainer* lamp_box = w.gui->host_box(QStringLiteral("lamp"));
    QVERIFY(lamp_box);
    QCOMPARE(lamp_box->entries().size(), 2);
    QVERIFY(!w.gui->host_box(QStringLiteral("10.0.0.7")));
}

void TstRemoteConnector::known_host_box_title_icon_colour_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("known") << QStringLiteral("127.0.0.1") << QStringLiteral("This Device")
                           << QColor::fromRgbF(0.55f, 0.8f, 1.0f);
    QTest::newRow("unknown") << QStringLiteral("10.9.9.9") << QStringLiteral("10.9.9.9")
                             << QColor::fromRgbF(1, 1, 1);
}

void TstRemoteConnector::known_host_box_title_icon_colour() {
    QFETCH(QString, address);
    QFETCH(QString, title);
    QFETCH(QColor, colour);
    World w;
    w.finish_scan();
    auto* info = qobject_cast<tuvi::services::HostInfoService*>(
        w.f->core()->get_service(QStringLiteral("host_info_service")));
    QVERIFY(info);
    emit w.service->scan_started();
    emit w.service->service_discovered(
        record(QStringLiteral("rfb://") + address + QStringLiteral(":0"), address,
               QStringLiteral("RFB Server :0")));
    InterfaceWidgetContainer* box = w.gui->host_box(title);
    QVERIFY(box);
    QCOMPARE(w.gui->host_boxes().size(), 1);
    QCOMPARE(platform::find_node<QLabel>(box, QStringLiteral("VBoxContainer/header/host"))->text(),
             title);
    QCOMPARE(box->host_color(), colour);
    // The header shows the host's icon, each pixel multiplied by the colour.
    const QImage original = info->get_host_icon(address).convertToFormat(QImage::Format_ARGB32);
    const QImage shown = box->shown_icon();
    QCOMPARE(shown.size(), original.size());
    int opaque = 0;
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            const QRgb o = original.pixel(x, y), s = shown.pixel(x, y);
            QCOMPARE(qAlpha(s), qAlpha(o));
            if (qAlpha(o) < 255)
                continue;
            ++opaque;
            QVERIFY(std::abs(qRed(s) - qRed(o) * colour.redF()) <= 1);
            QVERIFY(std::abs(qGreen(s) - qGreen(o) * colour.greenF()) <= 1);
            QVERIFY(std::abs(qBlue(s) - qBlue(o) * colour.blueF()) <= 1);
        }
    QVERIFY(opaque > 0);
    auto* icon = platform::find_node<QLabel>(box, QStringLiteral("VBoxContainer/header/icon"));
    QVERIFY(icon && !icon->pixmap().isNull());
}

void TstRemoteConnector::tap_a_then_b_twice_opens_b_once() {
    World w;
    w.finish_scan();
    emit w.service->scan_started();
    emit w.service->service_discovered(
        record(QStringLiteral("test://a"), QStringLiteral("10.0.0.5"), QStringLiteral("A")));
    emit w.service->service_discovered(
        record(QStringLiteral("test://b"), QStringLiteral("10.0.0.6"), QStringLiteral("B")));
    InterfaceWidget* a = w.gui->host_box(QStringLiteral("10.0.0.5"))->entries()[0];
    InterfaceWidget* b = w.gui->host_box(QStringLiteral("10.0.0.6"))->entries()[0];
    a->button()->click();
    QCOMPARE(w.gui->selected(), a);
    QVERIFY(a->pressed());
    QCOMPARE(w.gui->info_text(), QStringLiteral("A\nURL: test://a"));
    b->button()->click();
    QVERIFY(!a->pressed());
    QVERIFY(b->pressed());
    QCOMPARE(w.gui->info_text(), QStringLiteral("B\nURL: test://b"));
    QVERIFY(w.opened.isEmpty());
    b->button()->click();
    QCOMPARE(w.opened, QStringList{QStringLiteral("test://b")});
    // It stays selected after opening.
    QCOMPARE(w.gui->selected(), b);
    QVERIFY(b->pressed() && !a->pressed());
    QCOMPARE(w.gui->recent().urls(), QStringList{QStringLiteral("test://b")});

    // An entry whose scheme has no handler opens nothing and says so.
    emit w.service->service_discovered(record(QStringLiteral("quib://10.0.0.7:4000"),
                                              QStringLiteral("default"), QStringLiteral("Panel")));
    InterfaceWidget* q = w.gui->host_box(QStringLiteral("default"))->entries()[0];
    q->button()->click();
    q->button()->click();
    QCOMPARE(w.opened.size(), 1);
    QVERIFY(w.f->log_texts().contains(
        QStringLiteral("No URL handler registered for quib://10.0.0.7:4000")));
    QCOMPARE(w.gui->recent().urls(), QStringList{QStringLiteral("test://b")});
}

void TstRemoteConnector::new_scan_clears_list_and_selection() {
    World w;
    w.finish_scan();
    emit w.service->scan_started();
    emit w.service->service_discovered(
        record(QStringLiteral("test://a"), QStringLiteral("10.0.0.5"), QStringLiteral("A")));
    QPointer<InterfaceWidget> a = w.gui->host_box(QStringLiteral("10.0.0.5"))->entries()[0];
    QPointer<InterfaceWidgetContainer> box = w.gui->host_box(QStringLiteral("10.0.0.5"));
    a->button()->click();
    w.gui->_show_tab(MainGui::TAB_RECENT);
    emit w.service->scan_started();
    QVERIFY(w.gui->host_boxes().isEmpty());
    QVERIFY(w.gui->records().isEmpty());
    QVERIFY(!w.gui->selected());
    QCOMPARE(w.gui->info_text(), QStringLiteral("A\nURL: test://a")); // until the next selection
    QCOMPARE(w.gui->tabs()->currentIndex(), MainGui::TAB_FOUND);
    QVERIFY(!w.gui->scan_progress()->isHidden());
    w.f->engine().flush_end_of_frame();
    QVERIFY(box.isNull() && a.isNull());
    // The same host again gets a fresh box; one tap only selects.
    emit w.service->service_discovered(
        record(QStringLiteral("test://a"), QStringLiteral("10.0.0.5"), QStringLiteral("A")));
    InterfaceWidget* again = w.gui->host_box(QStringLiteral("10.0.0.5"))->entries()[0];
    again->button()->click();
    QVERIFY(w.opened.isEmpty());
    emit w.service->scan_finished();
    QVERIFY(w.gui->scan_progress()->isHidden());
}

void TstRemoteConnector::column_rule_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("900") << 900 << 17;
    QTest::newRow("50") << 50 << 1;
    QTest::newRow("71: less than one entry") << 71 << 1;
    QTest::newRow("72: exactly one") << 72 << 1;
    QTest::newRow("122: exactly two") << 122 << 2;
    QTest::newRow("121") << 121 << 1;
    QTest::newRow("480") << 480 << 9;
    QTest::newRow("1280") << 1280 << 25;
}

void TstRemoteConnector::column_rule() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(grid_columns(width), columns);
    World w;
    w.finish_scan();
    emit w.service->scan_started();
    for (int i = 0; i < 30; ++i)
        emit w.service->service_discovered(record(QStringLiteral("test://%1").arg(i),
                                                  QStringLiteral("10.0.0.5"), QStringLiteral("E")));
    InterfaceWidgetContainer* box = w.gui->host_box(QStringLiteral("10.0.0.5"));
    w.module->canvas()->resize(QSize(width, 600));
    if (width < w.module->canvas()->min_size().width())
        return; // the canvas keeps its minimum width; the rule itself is checked above
    QCOMPARE(w.module->canvas()->size().width(), width);
    QCOMPARE(box->columns(), columns);
    // Entries run along the rows of that many columns.
    auto* grid = qobject_cast<QGridLayout*>(
        platform::find_node<QWidget>(box, QStringLiteral("VBoxContainer/interface_widgets"))
            ->layout());
    int row = -1, column = -1, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(box->entries()[columns]), &row, &column, &rs, &cs);
    QCOMPARE(row, 1);
    QCOMPARE(column, 0);
    // Every tile is a finger wide.
    for (auto* entry : box->entries())
        QVERIFY(entry->width() >= 48 && entry->height() >= 48);
    // A box made after the size change takes the same count.
    emit w.service->service_discovered(
        record(QStringLiteral("test://x"), QStringLiteral("10.0.0.8"), QStringLiteral("X")));
    QCOMPARE(w.gui->host_box(QStringLiteral("10.0.0.8"))->columns(), columns);
}

void TstRemoteConnector::dialog_lists_every_registered_scheme() {
    World w(false);
    QStringList opened;
    auto handler = [&opened](const QString& tag) {
        return platform::FuncRef::make(
            [&opened, tag](const QVariant& url) { opened << tag + url.toString(); });
    };
    const platform::FuncRef early = handler(QStringLiteral("early:"));
    QVERIFY(w.f->core()->register_url_handler(early, QStringLiteral("early"), QString(), QImage()));
    w.spawn_module();
    OpenConnectionDialog* d = w.gui->open_connection_dialog();
    QStringList before;
    for (const QVariantMap& r : w.f->core()->get_url_handlers())
        if (!before.contains(r.value(QStringLiteral("scheme")).toString()))
            before << r.value(QStringLiteral("scheme")).toString();
    QVERIFY(before.contains(QStringLiteral("early")));
    auto schemes = [d] {
        QStringList out;
        for (QPushButton* b : d->scheme_buttons())
            out << b->objectName();
        return out;
    };
    QCOMPARE(schemes(), before);

    const platform::FuncRef late = handler(QStringLiteral("late:"));
    const platform::FuncRef late2 = handler(QStringLiteral("late2:"));
    QVERIFY(w.f->core()->register_url_handler(late, QStringLiteral("late"), QString(), QImage()));
    QVERIFY(w.f->core()->register_url_handler(late2, QStringLiteral("late"), QString(), QImage()));
    QCOMPARE(schemes(), before + QStringList{QStringLiteral("late")});
    QPushButton* b = d->scheme_button(QStringLiteral("late"));
    QCOMPARE(b->text(), QStringLiteral("late")); // a scheme without a plain name
    QCOMPARE(d->scheme_button(QStringLiteral("vjoy"))->text(), QStringLiteral("vJoy feeder"));
    QCOMPARE(scheme_title(QStringLiteral("rfb")), QStringLiteral("VNC desktop"));
    QCOMPARE(scheme_title(QStringLiteral("quib")), QStringLiteral("Quib access point"));
    QVERIFY(b->minimumWidth() >= 200 && b->minimumHeight() >= 40);

    w.gui->open_connection_button()->click();
    QVERIFY(!d->isHidden());
    b->click();
    QVERIFY(d->isHidden());
    QCOMPARE(opened, QStringList{QStringLiteral("late:late")});
    w.gui->open_connection_button()->click();
    d->cancel_button()->click();
    QVERIFY(d->isHidden());
    QCOMPARE(opened.size(), 1);

    // One of two handlers of a scheme going keeps its button; the last one takes it.
    QVERIFY(w.f->core()->unregister_url_handler(late));
    QVERIFY(d->scheme_button(QStringLiteral("late")));
    QVERIFY(w.f->core()->unregister_url_handler(late2));
    QVERIFY(!d->scheme_button(QStringLiteral("late")));
    QVERIFY(w.f->core()->unregister_url_handler(early));
    QCOMPARE(schemes(),
             QStringList(before).filter(QRegularExpression(QStringLiteral("^(?!early$)"))));
    w.finish_scan();
}

void TstRemoteConnector::recent_list_restored_and_opened_with_one_tap() {
    QStringList saved;
    {
        World w;
        w.finish_scan();
        for (int i = 0; i < 22; ++i)
            QVERIFY(w.gui->open_url(QStringLiteral("test://%1").arg(i)));
        QCOMPARE(w.gui->recent_buttons().size(), 20);
        QCOMPARE(w.gui->recent_buttons().first()->text(), QStringLiteral("test://21"));
        saved = w.gui->recent().urls();
        // Copy the file into the next world's data directory.
        QFile f(w.recent_file());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        World next(false);
        QVERIFY(QDir().mkpath(next.f->data_dir() + QStringLiteral("etc")));
        QFile g(next.recent_file());
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(content);
        g.close();
        next.spawn_module();
        next.finish_scan();
        QStringList shown;
        for (QPushButton* b : next.gui->recent_buttons())
            shown << b->text();
        QCOMPARE(shown, saved);
        // One tap on a recent URL opens it and moves it first.
        QPushButton* old = next.gui->recent_buttons().last();
        QCOMPARE(old->text(), QStringLiteral("test://2"));
        old->click();
        QCOMPARE(next.opened, QStringList{QStringLiteral("test://2")});
        QCOMPARE(next.gui->recent_buttons().first()->text(), QStringLiteral("test://2"));
        QCOMPARE(next.gui->recent_buttons().size(), 20);
        next.f->engine().flush_end_of_frame(); // the old buttons go now
    }
}

void TstRemoteConnector::corrupt_recent_file_is_ignored_until_a_url_is_opened() {
    World w(false);
    const QByteArray corrupt("{\"version\": 0, \"urls\": [\"test://1\", ");
    QVERIFY(QDir().mkpath(w.f->data_dir() + QStringLiteral("etc")));
    {
        QFile f(w.recent_file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(corrupt);
    }
    w.spawn_module();
    w.finish_scan();
    QVERIFY(w.gui->recent_buttons().isEmpty());
    QVERIFY(w.f->log_texts().contains(QStringLiteral("Ignoring unreadable recent list ") +
                                      w.recent_file()));
    QFile f(w.recent_file());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), corrupt);
    f.close();
    QVERIFY(w.gui->open_url(QStringLiteral("test://new")));
    RecentList check(w.recent_file());
    QVERIFY(check.load());
    QCOMPARE(check.urls(), QStringList{QStringLiteral("test://new")});
}

void TstRemoteConnector::without_scanner_service_the_scan_button_is_hidden() {
    World w(false);
    delete w.service;
    w.spawn_module();
    QVERIFY(w.gui);
    QVERIFY(w.gui->scan_button()->isHidden());
    w.f->engine().flush_end_of_frame();
    QVERIFY(w.gui->scan_progress()->isHidden());
    QCOMPARE(w.gui->found_hint()->text(), MainGui::NOTHING_FOUND_HINT);
    QVERIFY(!w.gui->found_hint()->isHidden());
    // Without the host info service too, boxes are named by the address.
    delete w.f->core()->get_service(QStringLiteral("host_info_service"));
    MainGui gui;
    gui.ready();
    gui.add_interface_widget(QStringLiteral("127.0.0.1"));
    QVERIFY(gui.host_box(QStringLiteral("127.0.0.1")));
    QVERIFY(gui.host_box(QStringLiteral("127.0.0.1"))->shown_icon().isNull());
}

void TstRemoteConnector::found_tab_hint_follows_the_scan() {
    World w;
    QLabel* hint = w.gui->found_hint();
    QCOMPARE(hint->text(), MainGui::LOOKING_HINT);
    QVERIFY(!hint->isHidden());
    // A scan that finds nothing says what to try.
    w.service->remove_scanner(FAKE_SCANNER);
    w.finish_scan();
    QCOMPARE(hint->text(), MainGui::NOTHING_FOUND_HINT);
    QVERIFY(!hint->isHidden());
    // The next scan looks again; its first find hides the hint, also once it is over.
    w.service->add_scanner(FAKE_SCANNER);
    w.gui->scan_button()->click();
    QCOMPARE(hint->text(), MainGui::LOOKING_HINT);
    QVERIFY(!hint->isHidden());
    w.f->engine().flush_end_of_frame();
    QCOMPARE(w.gui->host_boxes().size(), 1);
    QVERIFY(hint->isHidden());
    w.service->stop_scan();
    QVERIFY(hint->isHidden());
    // A new scan clears the list and shows the hint again.
    w.gui->scan_button()->click();
    QVERIFY(w.gui->host_boxes().isEmpty());
    QVERIFY(!hint->isHidden());
    w.finish_scan();
}

QTEST_MAIN(TstRemoteConnector)
#include "tst_remote_connector.moc"
