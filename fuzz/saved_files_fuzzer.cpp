// Arbitrary bytes as the saved files the application reads back: byte 0 picks
// the file (VNC settings, scanner probe memory, I/O port connections, recent
// remote URLs), the rest is its content. Checks, besides survival (and no
// undefined behaviour under UBSan): what a loader gives is within the bounds
// its callers rely on.
#include "io_ports_connector/connections_file.h"
#include "network_scanners/probe_memory.h"
#include "orvel_vnc/vnc_settings.h"
#include "remote_connector/recent_list.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
void check(bool ok) {
    if (!ok)
        std::abort();
}

QCoreApplication* app() {
    static int argc = 1;
    static char name[] = "saved_files_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return a;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    app();
    if (size < 1)
        return 0;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.json"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    switch (data[0] % 4) {
    case 0: {
        const orvel_vnc::VncSettingsFile file(path);
        for (const char* key : {"a:1", "127.0.0.1:5901", "h"}) {
            const orvel_vnc::EncodingPrefs p = file.load(QString::fromLatin1(key));
            check(p.jpeg_quality >= -1 && p.jpeg_quality <= 9);
            check(p.compression_level >= -1 && p.compression_level <= 9);
        }
        break;
    }
    case 1: {
        network_scanners::ProbeMemory memory(path, [] { return qint64(1767000000000); });
        memory.check(QStringLiteral("127.0.0.1"), 5900);
        memory.check(QStringLiteral("10.42.0.7"), 5901);
        break;
    }
    case 2:
        io_ports_connector::load_connections_file(path);
        break;
    case 3: {
        remote_connector::RecentList list(path);
        list.load();
        check(list.urls().size() <= remote_connector::RecentList::MAX_SIZE);
        break;
    }
    }
    return 0;
}
