#include "scanner.h"

namespace network_scanners {

Q_LOGGING_CATEGORY(lc_scanners, "tuvi.network_scanners", QtWarningMsg)

} // namespace network_scanners
