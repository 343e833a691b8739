#include "widget_panel_task.h"

#include "data_router/data_router.h"
#include "platform/icons.h"
#include "platform/node.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/widget_panel.h"
#include "widget_panel_gui.h"

namespace widget_panels {

HostTaskKind panel_task_kind() {
    return {QStringLiteral("widget_panel_"), QStringLiteral("_task"),
            QStringLiteral("widget_panels/icons/widget_panel.svg"),
            [](const QString&, const QString& label) { return WidgetPanelTask::prefix_for(label); },
            panel_kind};
}

WidgetPanelTask::WidgetPanelTask() : WidgetPanelTask(panel_task_kind()) {}

WidgetPanelTask::WidgetPanelTask(const HostTaskKind& kind) : mKind(kind) {
    setObjectName(kind.object_prefix + QStringLiteral("task"));
    mIcon = platform::load_icon(kind.icon, 48);
    mCanvas = new tuvi::Canvas(this);
    mCanvas->setObjectName(QStringLiteral("canvas"));
    mCanvas->set_min_size(QSize(320, 240));
    mGui = new WidgetPanelGui(kind.host());
    mCanvas->set_content(mGui);
    mGui->set_task(&mTask);
}

// The task goes first, while its canvas still exists.
WidgetPanelTask::~WidgetPanelTask() {
    mTask.reset();
}

void WidgetPanelTask::ending() {
    mTask.reset();
    // The widgets give up their ports now, so a panel made again at once finds them free.
    mGui->host()->ending();
}

QString WidgetPanelTask::prefix_for(const QString& label) {
    QString segment = label.toLower();
    for (QChar& ch : segment)
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('/') || ch == QLatin1Char('\\') ||
            !ch.isPrint())
            ch = QLatin1Char('_');
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
        segment = QStringLiteral("_");
    return QStringLiteral("tuvi/") + segment;
}

bool WidgetPanelTask::valid_prefix(const QString& prefix) {
    const QString head = QStringLiteral("tuvi/");
    if (!prefix.startsWith(head) || prefix.size() > 200)
        return false;
    return prefix_for(prefix.mid(head.size())) == prefix;
}

void WidgetPanelTask::initialize(const QString& id, const QString& label, int parent_task_id,
                                 bool shown, const QString& prefix) {
    mId = id;
    mParentTaskId = parent_task_id;
    setObjectName(mKind.object_prefix + id + mKind.object_suffix);
    mTask.set_name(label);
    mTask.set_icon(mIcon);
    mTask.set_canvas(mCanvas);
    mTask.set_ops({platform::FuncRef::make([this] { return mGui->go_back(); }),
                   platform::FuncRef::make([this] { close_task(); })});
    mPrefix = valid_prefix(prefix) ? prefix : mKind.prefix(id, label);
    if (auto* r = data_router::router())
        r->set_node_icon(mPrefix, platform::load_icon(mKind.icon, 32), 32);
    if (shown)
        show_task();
    mGui->init(id, mTask.id(), mPrefix + QLatin1Char('/'));
    platform::make_ready(mGui);
    mGui->load();
}

void WidgetPanelTask::show_task() {
    if (!mTask.is_added())
        mTask.add(mParentTaskId);
    mGui->init(mId, mTask.id(), mPrefix + QLatin1Char('/'));
}

void WidgetPanelTask::close_task() {
    mTask.reset();
}

void WidgetPanelTask::set_label(const QString& label) {
    mTask.set_name(label);
}

} // namespace widget_panels
