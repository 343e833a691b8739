#include "scheme_handler.h"

#include "platform/icons.h"
#include "tuvi.h"

namespace tuvi {

SchemeHandler::SchemeHandler(const QString& scheme, const QString& description,
                             const QString& icon_path)
    : mScheme(scheme), mDescription(description), mIconPath(icon_path) {
    setObjectName(QStringLiteral("url_handler"));
    mOpenFunc = platform::FuncRef([this](const QVariantList& args) -> QVariant {
        open(args.value(0).toString());
        return {};
    });
}

SchemeHandler::~SchemeHandler() {
    if (auto* c = core())
        c->unregister_url_handler(mOpenFunc);
}

void SchemeHandler::ready() {
    if (auto* c = core())
        c->register_url_handler(mOpenFunc, mScheme, mDescription, platform::load_icon(mIconPath));
}

} // namespace tuvi
