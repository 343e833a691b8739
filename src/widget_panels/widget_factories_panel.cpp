#include "widget_factories_panel.h"

#include "platform/end.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/lib/scroller.h"
#include "tuvi/lib/widget_contract.h"
#include "tuvi/tuvi.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace widget_panels {

WidgetFactoryItem::WidgetFactoryItem(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("widget_factory_item"));
    setMinimumHeight(tuvi::canvas_style::MIN_CONTROL_HEIGHT + 8);
}

void WidgetFactoryItem::set_widget_factory_task_id(int id) {
    mTaskId = id;
    tuvi::Tuvi* c = tuvi::core();
    const QVariant props = c ? c->get_task_properties(id) : QVariant();
    setText(props.toMap().value(tuvi::factory_keys::PRODUCT_NAME).toString());
}

WidgetFactoriesPanel::WidgetFactoriesPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("widget_factories_panel"));
    // Opaque: nothing of the panel below shows through the list.
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("#widget_factories_panel { background: %1; border: 1px solid %2; }")
            .arg(tuvi::canvas_style::css(tuvi::canvas_style::BACKGROUND),
                 tuvi::canvas_style::css(tuvi::canvas_style::BORDER)));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Add a widget"), this);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    mScroller = new tuvi::ScrollerContainer(this);
    mScroller->setObjectName(QStringLiteral("scroller_container"));
    layout->addWidget(mScroller, 1);
    mList = new QWidget;
    mList->setObjectName(QStringLiteral("widget_factory_list"));
    auto* list_layout = new QVBoxLayout(mList);
    list_layout->setContentsMargins(0, 0, 0, 0);
    list_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    mScroller->set_content(mList);
    mScroller->installEventFilter(this);
    mCancel = new QPushButton(QStringLiteral("Cancel"), this);
    mCancel->setObjectName(QStringLiteral("cancel_button"));
    mCancel->setMinimumHeight(tuvi::canvas_style::MIN_CONTROL_HEIGHT + 8);
    layout->addWidget(mCancel);
    connect(mCancel, &QPushButton::clicked, this, &WidgetFactoriesPanel::cancelled);
}

bool WidgetFactoriesPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mScroller && event->type() == QEvent::Resize) {
        mList->setFixedWidth(mScroller->width());
        mList->adjustSize();
    }
    return false;
}

QList<WidgetFactoryItem*> WidgetFactoriesPanel::items() const {
    return mList->findChildren<WidgetFactoryItem*>(QString(), Qt::FindDirectChildrenOnly);
}

void WidgetFactoriesPanel::update_available_widgets(const QList<int>& task_ids) {
    for (WidgetFactoryItem* item : items())
        platform::end(item);
    tuvi::Tuvi* c = tuvi::core();
    for (int id : task_ids) {
        if (!c || c->get_task_properties(id).isNull())
            continue;
        auto* item = new WidgetFactoryItem(mList);
        item->set_widget_factory_task_id(id);
        connect(item, &QPushButton::clicked, this, [this, item] { emit item_selected(item); });
        mList->layout()->addWidget(item);
        item->show();
    }
    mList->setFixedWidth(mScroller->width());
    mList->adjustSize();
}

} // namespace widget_panels
