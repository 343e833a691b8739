#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace quib_host {

// Unpacks a quib data package (a ustar archive) into a directory, one entry per
// call of work(). Entries of size 0 are skipped; every other entry is written as
// a regular file, making its directories as needed, with resource references
// rewritten in text files (resource_refs.h). Entries that could land outside the
// directory are skipped: empty names, names that begin with "/", hold a
// backslash, end with "/" or have a ".." element. Nothing is ever written
// through a symbolic link. An entry that cannot be written (a file where its
// directory should be, or the reverse) is skipped too; skipped() lists them.
//
// The constructor empties the directory (a link in its place is removed, not
// followed), so nothing of an earlier quib survives.
class QuibDataUnpacker {
  public:
    QuibDataUnpacker(QByteArray package, QString dir_path);

    // Unpacks the next entry; returns the offset reached over the package size,
    // exactly 1.0 once at the end. A package that ends inside a header or an
    // entry's data, or holds an unreadable size field, stops unpacking: work()
    // returns 1.0 from then on and error() says why ("QUIB package truncated").
    double work();

    bool done() const { return mDone; }
    // "" while all is well.
    const QString& error() const { return mError; }
    // Entries left out, each as "NAME: REASON".
    const QStringList& skipped() const { return mSkipped; }
    // The files written, relative to the directory, in package order.
    const QStringList& written() const { return mWritten; }

  private:
    void prepare_directory();
    void fail(const QString& error);
    void write_entry(const QByteArray& raw_name, const char* data, int64_t size);
    QString write_file(const QString& name, const QByteArray& bytes);

    QByteArray mData;
    QString mDirPath;  // as given, without a trailing "/"
    QString mRootPath; // the directory made, resolved
    int64_t mDataOffset = 0;
    bool mDone = false;
    QString mError;
    QStringList mSkipped;
    QStringList mWritten;
};

} // namespace quib_host
