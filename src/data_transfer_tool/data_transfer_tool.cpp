#include "data_transfer_tool.h"

#include "platform/icons.h"
#include "platform/scene_registry.h"
#include "tuvi/lib/canvas.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace data_transfer_tool {

DataTransferTool::DataTransferTool() {
    setObjectName(QStringLiteral("data_transfer_tool"));
    // The icon is an image child, kept off screen.
    mIcon = new QLabel;
    mIcon->setObjectName(QStringLiteral("icon"));
    mIcon->setPixmap(QPixmap::fromImage(
        platform::load_icon(QStringLiteral("data_transfer_tool/data_transfer_tool.svg"), 48)));
    mCanvas = new tuvi::Canvas(this);
    mCanvas->setObjectName(QStringLiteral("canvas"));
    auto* gui = new QWidget;
    gui->setObjectName(QStringLiteral("data_transfer_tool_gui"));
    gui->resize(480, 360);
    auto* layout = new QVBoxLayout(gui);
    auto* text = new QLabel(QStringLiteral("Data Transfer Tool"), gui);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    mCanvas->set_content(gui);
    mIcon->setParent(gui);
    mIcon->hide();
}

DataTransferTool::~DataTransferTool() {
    mTask.reset();
}

void DataTransferTool::ready() {
    if (mTask.is_added())
        return;
    mTask.set_name(QStringLiteral("Data Transfer Tool"));
    mTask.set_icon(mIcon->pixmap().toImage());
    mTask.set_canvas(mCanvas);
    mTask.add();
}

void DataTransferTool::ending() {
    mTask.reset();
}

void register_scenes() {
    platform::register_scene<DataTransferTool>(
        QStringLiteral("data_transfer_tool/data_transfer_tool"));
}

} // namespace data_transfer_tool
