#include "demo_tasks.h"

#include "platform/icons.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/scroller.h"
#include "tuvi/tuvi.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace tuvi {

int add_demo_task(int number) {
    Tuvi* core = Tuvi::instance();
    if (!core)
        return -1;
    auto* canvas = new Canvas(core->tasks_node());
    canvas->setObjectName(QStringLiteral("demo_canvas_") + QString::number(number));
    auto* form = new QWidget;
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    grid->addWidget(new QLabel(QStringLiteral("Demo form %1").arg(number)), 0, 0, 1, 2);
    grid->addWidget(new QLineEdit, 1, 0, 1, 2);
    auto* slider = new QSlider(Qt::Horizontal);
    grid->addWidget(slider, 2, 0, 1, 2);
    auto* list = new ScrollerContainer;
    auto* items = new QWidget;
    auto* column = new QVBoxLayout(items);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (int i = 1; i <= 12; ++i) {
        auto* entry = new QPushButton(QStringLiteral("Entry %1").arg(i));
        entry->setFixedHeight(44);
        column->addWidget(entry);
    }
    items->resize(300, 12 * 50);
    list->set_content(items);
    list->setMinimumHeight(160);
    grid->addWidget(list, 3, 0, 1, 2);
    grid->addWidget(new QPlainTextEdit, 4, 0, 1, 2);
    grid->addWidget(new QPushButton(QStringLiteral("OK")), 5, 0);
    grid->addWidget(new QPushButton(QStringLiteral("Cancel")), 5, 1);
    form->resize(480, 640);
    canvas->set_content(form);
    platform::make_ready(list);
    static const char* icons[] = {"tuvi", "smartphone", "windows", "android", "generic_device"};
    return core->add_task({
        {QStringLiteral("name"), QStringLiteral("Demo %1").arg(number)},
        {QStringLiteral("icon"),
         platform::load_icon(QStringLiteral("tuvi/icons/") + QLatin1String(icons[number % 5]) +
                                 QStringLiteral(".svg"),
                             48)},
        {QStringLiteral("canvas"), QVariant::fromValue<QObject*>(canvas)},
    });
}

} // namespace tuvi
