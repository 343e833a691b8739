#include "controls/register_controls.h"
#include "image_viewer_widget.h"
#include "io_port_widget.h"
#include "logo_widget.h"
#include "oru_widgets.h"
#include "oru_widgets_module.h"
#include "platform/scene_registry.h"
#include "task_widget.h"
#include "text_edit_widget.h"

namespace oru_widgets {

void register_scenes() {
    platform::register_scene<OruWidgetsModule>(QStringLiteral("oru_widgets/oru_widgets"));
    platform::register_scene<IoPortWidget>(
        QStringLiteral("oru_widgets/io_port_widget/io_port_widget"));
    platform::register_scene<TextEditWidget>(
        QStringLiteral("oru_widgets/text_edit_widget/text_edit_widget"));
    platform::register_scene<ImageViewerWidget>(
        QStringLiteral("oru_widgets/image_viewer_widget/image_viewer_widget"));
    platform::register_scene<LogoWidget>(QStringLiteral("oru_widgets/logo_widget/logo_widget"));
    platform::register_scene<TaskWidget>(QStringLiteral("oru_widgets/task_widget/task_widget"));
    register_controls();
}

} // namespace oru_widgets
