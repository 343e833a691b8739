#pragma once

#include "data_router.h"

#include <QPointer>

namespace data_router {

// Holds one port of the router and removes it when the handle goes or is reset.
// A port removed by someone else (or a router gone first) is left alone.
class PortHandle {
  public:
    PortHandle() = default;
    // Takes a port of the router of this process (null: holds nothing).
    explicit PortHandle(QObject* port);
    ~PortHandle();
    PortHandle(const PortHandle&) = delete;
    PortHandle& operator=(const PortHandle&) = delete;
    PortHandle(PortHandle&& other) noexcept;
    PortHandle& operator=(PortHandle&& other) noexcept;

    static PortHandle input(const QString& path, const QVariant& initial = {});
    static PortHandle output(const QString& path, const QVariant& initial = {});

    // Removes the port held so far and holds `port` instead.
    void reset(QObject* port = nullptr);
    QObject* get() const { return mPort; }
    InputPort* input_port() const { return qobject_cast<InputPort*>(mPort.data()); }
    OutputPort* output_port() const { return qobject_cast<OutputPort*>(mPort.data()); }
    explicit operator bool() const { return !mPort.isNull(); }

  private:
    QPointer<QObject> mPort;
    QPointer<DataRouter> mRouter;
};

} // namespace data_router
