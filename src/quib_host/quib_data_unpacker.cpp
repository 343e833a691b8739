#include "quib_data_unpacker.h"

#include "resource_refs.h"
#include "ustar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quib_host {

QuibDataUnpacker::QuibDataUnpacker(QByteArray package, QString dir_path)
    : mData(std::move(package)), mDirPath(std::move(dir_path)) {
    while (mDirPath.size() > 1 && mDirPath.endsWith(u'/'))
        mDirPath.chop(1);
    prepare_directory();
}

void QuibDataUnpacker::prepare_directory() {
    const QFileInfo info(mDirPath);
    bool ok = true;
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        ok = QFile::remove(mDirPath);
    else if (info.exists())
        ok = QDir(mDirPath).removeRecursively(); // removes links, never follows them
    if (ok)
        ok = QDir().mkpath(mDirPath);
    mRootPath = QFileInfo(mDirPath).canonicalFilePath();
    if (!ok || mRootPath.isEmpty())
        fail(QStringLiteral("QUIB unpack directory unusable: ") + mDirPath);
}

void QuibDataUnpacker::fail(const QString& error) {
    mError = error;
    mDone = true;
    mDataOffset = mData.size();
}

double QuibDataUnpacker::work() {
    const int64_t total = mData.size();
    if (mDone || mDataOffset >= total) {
        mDone = true;
        return 1.0;
    }
    if (total - mDataOffset < ustar::BLOCK) {
        fail(QStringLiteral("QUIB package truncated"));
        return 1.0;
    }
    const char* header = mData.constData() + mDataOffset;
    const auto size = ustar::entry_size(header);
    if (!size) {
        fail(QStringLiteral("QUIB package corrupt: bad size field"));
        return 1.0;
    }
    if (*size > total - mDataOffset - ustar::BLOCK) {
        fail(QStringLiteral("QUIB package truncated"));
        return 1.0;
    }
    if (*size > 0)
        write_entry(ustar::entry_name(header), header + ustar::BLOCK, *size);
    // The last entry's padding may be missing: its data is whole all the same.
    mDataOffset = std::min(total, mDataOffset + ustar::BLOCK + ustar::padded(*size));
    if (mDataOffset >= total) {
        mDone = true;
        return 1.0;
    }
    return double(mDataOffset) / double(total);
}

void QuibDataUnpacker::write_entry(const QByteArray& raw_name, const char* data, int64_t size) {
    const QString name = QString::fromUtf8(raw_name);
    const auto skip = [&](const char* reason) {
        mSkipped << name + QStringLiteral(": ") + QLatin1String(reason);
    };
    if (name.isEmpty() || name.startsWith(u'/') || name.endsWith(u'/') || name.contains(u'\\')) {
        skip("name outside the package");
        return;
    }
    QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == u"..") {
            skip("name outside the package");
            return;
        }
    }
    // "a//b" and "a/./b/." name the file a/b: that is what is written and listed.
    parts.removeAll(QStringLiteral("."));
    const QString file = parts.join(u'/');
    QByteArray bytes(data, size);
    if (is_rewritten_text(file))
        bytes = rewrite_resource_refs(bytes, (mDirPath + u'/').toUtf8());
    const QString error = write_file(file, bytes);
    if (!error.isEmpty()) {
        mSkipped << name + QStringLiteral(": ") + error;
        return;
    }
    mWritten << file;
}

// Writes below mRootPath element by element, so that no link, planted or not,
// is ever followed: every directory on the way must be a real directory.
QString QuibDataUnpacker::write_file(const QString& name, const QByteArray& bytes) {
    QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    if (parts.isEmpty())
        return QStringLiteral("no file name");
    QString path = mRootPath;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += u'/' + parts[i];
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return QStringLiteral("not a directory: ") + parts.mid(0, i + 1).join(u'/');
        } else if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0) {
            return QStringLiteral("cannot make directory: ") + parts.mid(0, i + 1).join(u'/');
        }
    }
    path += u'/' + parts.last();
    // The directory resolved must still be the unpack directory or below it.
    const QString dir = QFileInfo(QFileInfo(path).path()).canonicalFilePath();
    if (dir != mRootPath && !dir.startsWith(mRootPath + u'/'))
        return QStringLiteral("outside the unpack directory");

    const QByteArray native = QFile::encodeName(path);
    const int fd =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return QStringLiteral("cannot write file");
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return QStringLiteral("cannot write file");
        }
        p += n;
        left -= n;
    }
    if (::close(fd) != 0)
        return QStringLiteral("cannot write file");
    return QString();
}

} // namespace quib_host
