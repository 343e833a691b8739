#pragma once

#include <QVariant>
#include <lo/lo.h>
#include <memory>

namespace osc_io_ports {

struct LoMessageFree {
    void operator()(void* m) const { lo_message_free(static_cast<lo_message>(m)); }
};
// An owned liblo message.
using LoMessage = std::unique_ptr<std::remove_pointer_t<lo_message>, LoMessageFree>;

// A liblo message carrying `value` as type_tags_for gives; null when the value
// cannot be sent.
LoMessage make_message(const QVariant& value);

} // namespace osc_io_ports
