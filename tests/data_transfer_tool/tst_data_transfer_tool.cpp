#include "data_transfer_tool/data_transfer_tool.h"
#include "support/core_fixture.h"
#include "tuvi/lib/canvas.h"

#include <QApplication>
#include <QTest>

using namespace tuvi_test;

class TstDataTransferTool : public QObject {
    Q_OBJECT
  private slots:
    void spawned_by_name_it_shows_its_task_and_removes_it();
};

void TstDataTransferTool::spawned_by_name_it_shows_its_task_and_removes_it() {
    data_transfer_tool::register_scenes();
    CoreFixture f(source_path(QStringLiteral("resources")));
    auto* tool = qobject_cast<data_transfer_tool::DataTransferTool*>(
        f.core()->spawn_module(QStringLiteral("data_transfer_tool")));
    QVERIFY(tool);
    const int id = tool->task_id();
    tuvi::Task* task = f.core()->get_task(id);
    QVERIFY(task);
    QCOMPARE(task->name(), QStringLiteral("Data Transfer Tool"));
    QCOMPARE(task->canvas(), tool->canvas());
    QVERIFY(!task->icon().isNull());
    QCOMPARE(tool->canvas()->content()->objectName(), QStringLiteral("data_transfer_tool_gui"));
    delete tool;
    QVERIFY(f.core()->get_task_properties(id).isNull());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TstDataTransferTool tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_data_transfer_tool.moc"
