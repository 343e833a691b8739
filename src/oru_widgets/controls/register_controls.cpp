#include "register_controls.h"

#include "fader_widget.h"
#include "platform/scene_registry.h"

namespace oru_widgets {

void register_controls() {
    platform::register_scene<FaderWidget>(QStringLiteral("oru_widgets/fader_widget/fader_widget"));
}

} // namespace oru_widgets
