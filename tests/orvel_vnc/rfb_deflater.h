#pragma once

#include <QByteArray>

#include <zlib.h>

// The server's side of one zlib stream of a connection.
class Deflater {
  public:
    Deflater() { deflateInit(&mZ, 6); }
    ~Deflater() { deflateEnd(&mZ); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // The bytes of one rectangle, flushed so that they inflate on their own.
    QByteArray operator()(const QByteArray& data) {
        QByteArray out(int(deflateBound(&mZ, uLong(data.size()))) + 64, '\0');
        mZ.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        mZ.avail_in = uInt(data.size());
        mZ.next_out = reinterpret_cast<Bytef*>(out.data());
        mZ.avail_out = uInt(out.size());
        deflate(&mZ, Z_SYNC_FLUSH);
        out.resize(out.size() - int(mZ.avail_out));
        return out;
    }

  private:
    z_stream mZ{};
};
