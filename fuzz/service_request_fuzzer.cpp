// A datagram at an access point's port through the service request reader.
// Checks, besides survival: whatever is read has a TCP port, and reads back the
// same from both encodings when its name fits them (at most 16 bytes of
// Latin-1 without blanks or zeros).
#include "quib_host/service_request.h"

#include <cstdint>
#include <cstdlib>

namespace {
void check(bool ok) {
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto request = quib_host::parse_service_request(datagram);
    if (!request)
        return 0;
    check(request->tcp_port != 0);
    const QByteArray name = request->service.toLatin1();
    const bool plain = !name.isEmpty() && name.size() <= 16 && !name.contains(' ') &&
                       !name.contains('\0') && request->service == QString::fromLatin1(name);
    if (!plain)
        return 0;
    for (const QByteArray& form :
         {quib_host::service_request_text(request->tcp_port, request->udp_port, request->service),
          quib_host::service_request_binary(request->tcp_port, request->udp_port,
                                            request->service)}) {
        const auto again = quib_host::parse_service_request(form);
        check(again && *again == *request);
    }
    return 0;
}
