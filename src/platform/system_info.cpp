#include "system_info.h"

#include <QDateTime>
#include <QLocale>
#include <QSysInfo>

namespace platform {

QString model_name() {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    return QSysInfo::machineHostName();
#else
    return QStringLiteral("GenericDevice");
#endif
}

QString os_name() {
    const QString type = QSysInfo::productType();
    if (type == QLatin1String("windows"))
        return QStringLiteral("Windows");
    if (type == QLatin1String("android"))
        return QStringLiteral("Android");
    if (type == QLatin1String("macos") || type == QLatin1String("osx"))
        return QStringLiteral("macOS");
    if (type == QLatin1String("ios"))
        return QStringLiteral("iOS");
    return QStringLiteral("Linux");
}

QString locale_name() { return QLocale::system().name(); }

qint64 unix_time() { return QDateTime::currentSecsSinceEpoch(); }

} // namespace platform
