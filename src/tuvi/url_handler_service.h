#pragma once

#include "platform/node.h"

#include <QObject>

namespace tuvi {

// Instances the URL handler scenes that ".info" files name in [url_handler]
// sections; each handler registers itself with the core when it becomes ready.
class UrlHandlerService : public QObject, public platform::Node {
    Q_OBJECT
public:
    UrlHandlerService();
    void ready() override;
};

} // namespace tuvi
