#include "register_controls.h"

#include "fader_widget.h"
#include "knob_widget.h"
#include "label_widget.h"
#include "platform/scene_registry.h"
#include "toggle_widget.h"
#include "xy_pad_widget.h"

namespace oru_widgets {

void register_controls() {
    platform::register_scene<FaderWidget>(QStringLiteral("oru_widgets/fader_widget/fader_widget"));
    platform::register_scene<XyPadWidget>(
        QStringLiteral("oru_widgets/xy_pad_widget/xy_pad_widget"));
    platform::register_scene<KnobWidget>(QStringLiteral("oru_widgets/knob_widget/knob_widget"));
    platform::register_scene<ToggleWidget>(
        QStringLiteral("oru_widgets/toggle_widget/toggle_widget"));
    platform::register_scene<LabelWidget>(QStringLiteral("oru_widgets/label_widget/label_widget"));
}

} // namespace oru_widgets
