#include "lib.h"

#include "input_dispatch.h"
#include "tuvi/tuvi.h"

namespace tuvi::lib {

void register_scenes() {
    Tuvi::set_view_resolver([](QObject* obj) { return view_of(obj); });
}

} // namespace tuvi::lib
