#pragma once

#include "platform/func_ref.h"
#include "platform/node.h"

#include <QObject>
#include <QString>

namespace orvel_vnc {

// Registers the scheme "rfb" when it enters the tree; opening a URL spawns a
// VNC module ("rfb_client" for the bare scheme, `orvel_vnc` to connect).
class UrlHandler : public QObject, public platform::Node {
    Q_OBJECT
  public:
    UrlHandler();
    ~UrlHandler() override;

    void ready() override;
    void open(const QString& url);

  private:
    platform::FuncRef mOpenFunc;
};

} // namespace orvel_vnc
