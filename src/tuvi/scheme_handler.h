#pragma once

#include "platform/func_ref.h"
#include "platform/node.h"

#include <QObject>
#include <QString>

namespace tuvi {

// The URL handler of one scheme: registers with the core when it enters the
// tree and unregisters when it goes; open() receives every URL of the scheme.
class SchemeHandler : public QObject, public platform::Node {
    Q_OBJECT
  public:
    SchemeHandler(const QString& scheme, const QString& description, const QString& icon_path);
    ~SchemeHandler() override;

    void ready() override;
    virtual void open(const QString& url) = 0;

  private:
    QString mScheme;
    QString mDescription;
    QString mIconPath;
    platform::FuncRef mOpenFunc;
};

} // namespace tuvi
