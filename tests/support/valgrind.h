#pragma once

#include <QString>
#include <QtGlobal>

namespace tuvi_test {

// Under valgrind everything runs many times slower: time limits made for runaway
// work must leave room for plain work there.
inline bool under_valgrind() {
    return qEnvironmentVariable("LD_PRELOAD").contains(QStringLiteral("vgpreload"));
}

} // namespace tuvi_test
