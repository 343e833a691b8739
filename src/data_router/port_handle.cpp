#include "port_handle.h"

#include <utility>

namespace data_router {

PortHandle::PortHandle(QObject* port) : mPort(port), mRouter(port ? router() : nullptr) {}

PortHandle::~PortHandle() {
    reset();
}

PortHandle::PortHandle(PortHandle&& other) noexcept {
    *this = std::move(other);
}

PortHandle& PortHandle::operator=(PortHandle&& other) noexcept {
    if (this != &other) {
        reset();
        mPort = std::exchange(other.mPort, nullptr);
        mRouter = std::exchange(other.mRouter, nullptr);
    }
    return *this;
}

PortHandle PortHandle::input(const QString& path, const QVariant& initial) {
    DataRouter* r = router();
    return PortHandle(r ? r->add_input_port(path, initial) : nullptr);
}

PortHandle PortHandle::output(const QString& path, const QVariant& initial) {
    DataRouter* r = router();
    return PortHandle(r ? r->add_output_port(path, initial) : nullptr);
}

void PortHandle::reset(QObject* port) {
    const QPointer<QObject> old = std::exchange(mPort, port);
    const QPointer<DataRouter> old_router = std::exchange(mRouter, port ? router() : nullptr);
    if (old && old_router)
        old_router->remove_port(old);
}

} // namespace data_router
