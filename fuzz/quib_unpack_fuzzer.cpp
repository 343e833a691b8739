// A quib data package from the network through the unpacker. Input: the
// package. Between the first and the second step, links to a directory outside
// are planted where entries may go ("l", "images", "quib.ui"). Checks, besides
// survival: the steps end (at most one per block, plus one); progress rises and
// ends at exactly 1; nothing below the unpack directory is a link or resolves
// outside it; the directory outside keeps exactly its one file; every file
// reported written is a regular file in the directory.
#include "quib_host/quib_data_unpacker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using quib_host::QuibDataUnpacker;

namespace {
void check(bool ok) {
    if (!ok)
        std::abort();
}

struct Place {
    Place() {
        base =
            QDir::tempPath() + QStringLiteral("/quib_unpack_fuzz.") + QString::number(::getpid());
        dir = base + QStringLiteral("/quibhost1/quib_data");
        outside = base + QStringLiteral("/outside");
        check(QDir().mkpath(outside));
        QFile sentinel(outside + QStringLiteral("/sentinel"));
        check(sentinel.open(QIODevice::WriteOnly) && sentinel.write("s") == 1);
    }
    ~Place() { QDir(base).removeRecursively(); }
    QString base, dir, outside;
};

Place& place() {
    static Place p;
    return p;
}

void check_tree(const Place& p) {
    const QString root = QFileInfo(p.dir).canonicalFilePath();
    check(!root.isEmpty() && !QFileInfo(p.dir).isSymLink());
    QDirIterator it(p.dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink()) {
            // Only the planted links, at the top: nothing was made through them.
            const QString name = info.fileName();
            check(info.path() == p.dir &&
                  (name == QLatin1String("l") || name == QLatin1String("images") ||
                   name == QLatin1String("quib.ui")));
            continue;
        }
        const QString resolved = info.canonicalFilePath();
        check(resolved.startsWith(root + QLatin1Char('/')));
    }
    check(QDir(p.outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                    QDir::System) == QStringList{QStringLiteral("sentinel")});
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 18)
        return 0;
    const Place& p = place();
    QuibDataUnpacker u(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), p.dir);
    double last = 0;
    const int64_t max_steps = int64_t(size) / 512 + 2;
    int64_t steps = 0;
    for (; steps < max_steps; ++steps) {
        const double progress = u.work();
        check(progress >= last && progress <= 1.0);
        last = progress;
        if (steps == 0) {
            QFile::link(p.outside, p.dir + QStringLiteral("/l"));
            QFile::link(p.outside, p.dir + QStringLiteral("/images"));
            QFile::link(p.outside + QStringLiteral("/sentinel"),
                        p.dir + QStringLiteral("/quib.ui"));
        }
        if (progress >= 1.0)
            break;
    }
    check(last == 1.0 && u.done() && u.work() == 1.0);
    for (const QString& name : u.written()) {
        const QFileInfo info(p.dir + QLatin1Char('/') + name);
        check(info.isFile() && !info.isSymLink());
    }
    check_tree(p);
    return 0;
}
