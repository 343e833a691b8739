#include "quib_instance.h"

namespace quib_host {

// A build without the script runtime instances no quib.
QuibInstancer runtime_instancer() {
    return [](const QString&, QObject*, const QuibLog& log,
              QString* error) -> std::unique_ptr<QuibInstance> {
        if (log)
            log(LogLevel::Error, QStringLiteral("no quib runtime in this build"));
        if (error)
            *error = QStringLiteral("Failed to instance QUIB");
        return nullptr;
    };
}

} // namespace quib_host
