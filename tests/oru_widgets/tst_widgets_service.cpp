#include "oru_widgets/oru_widgets.h"
#include "oru_widgets/oru_widgets_module.h"
#include "oru_widgets/widget_factory.h"
#include "platform/func_ref.h"
#include "platform/scene_registry.h"
#include "support/core_fixture.h"
#include "tuvi/lib/widget_contract.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/services/widgets_service.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace tuvi_test;
using tuvi::services::WidgetsService;

namespace {

QVariantMap factory(const QString& id, const QString& name = QStringLiteral("F")) {
    return {{QStringLiteral("type"), QStringLiteral("widget_factory")},
            {QStringLiteral("product_id"), id},
            {QStringLiteral("product_name"), name},
            {QStringLiteral("create_widget_func"),
             platform::FuncRef::make([]() -> QObject* { return nullptr; }).to_variant()}};
}

// A widget scene for the description files of these tests.
class Gadget : public QObject {
  public:
    Gadget() { setObjectName(QStringLiteral("gadget")); }
};

} // namespace

class TstWidgetsService : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void lists_factories_known_before_start_once();
    void finds_first_live_factory_by_product_id();
    void description_files_publish_factories();
    void unreadable_description_file_is_logged_and_skipped();
    void module_removes_its_factories_when_it_goes();
};

void TstWidgetsService::initTestCase() {
    tuvi::services::register_scenes();
    oru_widgets::register_scenes();
    platform::register_scene<Gadget>(QStringLiteral("oru_widgets/gadgets/gadget"));
}

void TstWidgetsService::lists_factories_known_before_start_once() {
    CoreFixture f({}, false);
    auto* core = f.core();
    const int early = core->add_task(factory(QStringLiteral("a")));
    const int plain = core->add_task({{QStringLiteral("name"), QStringLiteral("not a factory")}});
    core->start(nullptr);
    auto* service = tuvi::services::widgets_service();
    QVERIFY(service);
    QCOMPARE(service->parent(), core->services_node());
    QCOMPARE(service->get_widget_factory_tasks(), QList<int>{early});

    QSignalSpy changed(service, &WidgetsService::widget_factory_tasks_changed);
    const int late = core->add_task(factory(QStringLiteral("b")));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.last().at(0).value<QList<int>>(), (QList<int>{early, late}));
    // The same task announced again, and a task that is no factory, change nothing.
    emit core->task_added(core->get_task(late));
    emit core->task_added(core->get_task(plain));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(service->get_widget_factory_tasks(), (QList<int>{early, late}));
    // Removal keeps the id listed.
    core->remove_task(early);
    QCOMPARE(service->get_widget_factory_tasks(), (QList<int>{early, late}));
}

void TstWidgetsService::finds_first_live_factory_by_product_id() {
    CoreFixture f;
    auto* core = f.core();
    auto* service = tuvi::services::widgets_service();
    const int first = core->add_task(factory(QStringLiteral("pad"), QStringLiteral("Stick")));
    const int second = core->add_task(factory(QStringLiteral("pad"), QStringLiteral("D-pad")));
    const int other = core->add_task(factory(QStringLiteral("text")));
    QCOMPARE(service->get_widget_factory_task_id(QStringLiteral("pad")), first);
    QCOMPARE(service->get_widget_factory_task_id(QStringLiteral("text")), other);
    QCOMPARE(service->get_widget_factory_task_id(QStringLiteral("nobody")), -1);
    core->remove_task(first);
    QCOMPARE(service->get_widget_factory_task_id(QStringLiteral("pad")), second);
    core->remove_task(second);
    QCOMPARE(service->get_widget_factory_task_id(QStringLiteral("pad")), -1);
}

namespace {
QVariantMap props_of(tuvi::Tuvi* core, int id) {
    return core->get_task_properties(id).toMap();
}
} // namespace

void TstWidgetsService::description_files_publish_factories() {
    CoreFixture f;
    f.clear_log(); // the services this test does not link
    const QString res = f.resource_dir();
    CoreFixture::write_file(res + QStringLiteral("oru_widgets/oru_widgets.info"),
                            "[module]\ndesc=widgets\n");
    // An empty section: the base name is name and id, the scene lies beside the file.
    CoreFixture::write_file(res + QStringLiteral("oru_widgets/gadgets/gadget.info"), "[widget]\n");
    CoreFixture::write_file(res + QStringLiteral("oru_widgets/named.info"),
                            "[widget]\nname=\"Fancy Thing\"\nid=fancy\n"
                            "path=oru_widgets/gadgets/gadget\n");
    CoreFixture::write_file(res + QStringLiteral("oru_widgets/missing_scene.info"), "[widget]\n");
    // Outside the module's folder: not read.
    CoreFixture::write_file(res + QStringLiteral("elsewhere/stray.info"), "[widget]\n");

    auto* module = new oru_widgets::OruWidgetsModule;
    module->setParent(f.root());
    platform::make_ready(module);

    QMap<QString, QVariantMap> by_id;
    for (int id : tuvi::services::widgets_service()->get_widget_factory_tasks()) {
        const QVariantMap p = props_of(f.core(), id);
        by_id.insert(p.value(QStringLiteral("product_id")).toString(), p);
    }
    QCOMPARE(by_id.keys(),
             (QStringList{QStringLiteral("kem_widgets.data_transfer_button"),
                          QStringLiteral("oru_widgets.fancy"), QStringLiteral("oru_widgets.gadget"),
                          QStringLiteral("oru_widgets.missing_scene")}));
    QCOMPARE(by_id[QStringLiteral("oru_widgets.gadget")]
                 .value(QStringLiteral("product_name"))
                 .toString(),
             QStringLiteral("gadget"));
    QCOMPARE(
        by_id[QStringLiteral("oru_widgets.fancy")].value(QStringLiteral("product_name")).toString(),
        QStringLiteral("Fancy Thing"));
    QCOMPARE(by_id[QStringLiteral("kem_widgets.data_transfer_button")]
                 .value(QStringLiteral("product_name"))
                 .toString(),
             QStringLiteral("Data Transfer Button"));

    auto make = [&](const QString& id) {
        const auto fn =
            platform::FuncRef::from(by_id[id].value(QStringLiteral("create_widget_func")));
        return std::unique_ptr<QObject>(fn.call().value<QObject*>());
    };
    auto gadget = make(QStringLiteral("oru_widgets.gadget"));
    QVERIFY(gadget && gadget->objectName() == QStringLiteral("gadget"));
    QVERIFY(make(QStringLiteral("oru_widgets.fancy")));
    QVERIFY(!make(QStringLiteral("oru_widgets.missing_scene")));
    auto button = make(QStringLiteral("kem_widgets.data_transfer_button"));
    QVERIFY(button && button->objectName() == QStringLiteral("data_transfer_button"));

    auto* gadget_factory =
        module->findChild<oru_widgets::WidgetFactory*>(QStringLiteral("gadget_factory"));
    QVERIFY(gadget_factory);
    QCOMPARE(gadget_factory->scene_path(), QStringLiteral("oru_widgets/gadgets/gadget"));
    // initialize runs once.
    const int task = gadget_factory->task_id();
    gadget_factory->initialize(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"));
    QCOMPARE(gadget_factory->task_id(), task);
    QCOMPARE(props_of(f.core(), task).value(QStringLiteral("product_id")).toString(),
             QStringLiteral("oru_widgets.gadget"));
    QVERIFY(f.log_texts().isEmpty());
}

void TstWidgetsService::unreadable_description_file_is_logged_and_skipped() {
    CoreFixture f;
    f.clear_log(); // the services this test does not link
    const QString res = f.resource_dir();
    CoreFixture::write_file(res + QStringLiteral("oru_widgets/a_broken.info"), "[widget\nname=x\n");
    CoreFixture::write_file(res + QStringLiteral("oru_widgets/b_good.info"), "[widget]\n");
    auto* module = new oru_widgets::OruWidgetsModule;
    module->setParent(f.root());
    platform::make_ready(module);
    const QStringList errors = f.log_texts();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0], QStringLiteral("Error reading info file ") + res +
                            QStringLiteral("oru_widgets/a_broken.info: syntax error at line 1"));
    QVERIFY(tuvi::services::widgets_service()->get_widget_factory_task_id(
                QStringLiteral("oru_widgets.b_good")) > 0);
}

void TstWidgetsService::module_removes_its_factories_when_it_goes() {
    CoreFixture f;
    CoreFixture::write_file(f.resource_dir() + QStringLiteral("oru_widgets/gadgets/gadget.info"),
                            "[widget]\n");
    auto* module = new oru_widgets::OruWidgetsModule;
    module->setParent(f.root());
    platform::make_ready(module);
    const QList<int> ids = tuvi::services::widgets_service()->get_widget_factory_tasks();
    QCOMPARE(ids.size(), 2);
    delete module;
    for (int id : ids)
        QVERIFY(f.core()->get_task_properties(id).isNull());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TstWidgetsService tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_widgets_service.moc"
