// Decoding speed of each encoding on recorded server streams, next to the
// floor of the same run: the decoder replays one full update of a busy desktop
// (no sockets) and the floor does the work nothing can avoid on the same
// bytes: zlib inflating them (ZRLE, Tight), TurboJPEG decoding the same images
// (Tight with JPEG, plus inflating its zlib parts), a memcpy of the output
// (Raw, Hextile). Also prints the bytes on the wire of each update.
// --record HOST:PORT makes the recordings from a running server (record.sh).
#include "../bench_args.h"
#include "orvel_vnc/rfb_reader.h"
#include "orvel_vnc/rfb_writer.h"
#include "platform/byte_buffer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace orvel_vnc;
using W = RfbWriter;

namespace {
struct Recording {
    const char* name;
    std::vector<int32_t> encodings; // asked for when recording
};
const Recording RECORDINGS[] = {
    {"raw", {W::ENCODING_RAW}},
    {"hextile", {W::ENCODING_HEXTILE}},
    {"zrle", {W::ENCODING_ZRLE}},
    {"tight", {W::ENCODING_TIGHT}},
    {"tight_jpeg", {W::ENCODING_TIGHT, W::jpeg_quality(8)}},
};

// A file holds, compressed (qCompress): u16 width, u16 height, then the
// server's FramebufferUpdate message.
struct Update {
    int width = 0, height = 0;
    QByteArray message;
};

QString file_of(const QString& dir, const char* name) {
    return dir + QLatin1Char('/') + QLatin1String(name) + QLatin1String(".rfbz");
}

bool load(const QString& path, Update& u) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray b = qUncompress(f.readAll());
    if (b.size() < 8)
        return false;
    u.width = uchar(b[0]) << 8 | uchar(b[1]);
    u.height = uchar(b[2]) << 8 | uchar(b[3]);
    u.message = b.mid(4);
    return true;
}

// The update's bytes as a socket would give them: pixel data is read straight
// into its place, the rest into the receive buffer.
class MemorySource : public RfbSource {
  public:
    void start(const QByteArray& bytes) {
        mBytes = &bytes;
        mPos = 0;
    }
    int64_t available() override { return mBytes->size() - mPos; }
    int64_t read_spans(const ByteSpan* spans, int count) override {
        int64_t total = 0;
        for (int i = 0; i < count && mPos < mBytes->size(); ++i) {
            const int64_t n = std::min<int64_t>(spans[i].size, mBytes->size() - mPos);
            std::memcpy(spans[i].data, mBytes->constData() + mPos, size_t(n));
            mPos += n;
            total += n;
        }
        return total;
    }

  private:
    const QByteArray* mBytes = nullptr;
    int64_t mPos = 0;
};

// The protocol core over an update in memory, into a framebuffer of its own.
class Replay : private RfbHandler {
  public:
    explicit Replay(const Update& u) : mUpdate(u) {
        mFb.resize(size_t(u.width) * u.height * RFB_BYTES_PER_PIXEL);
        auto u16 = [](int v) { return std::string{char(v >> 8), char(v)}; };
        mHandshake = "RFB 003.008\n";
        mHandshake += std::string{1, 1};    // one type: None
        mHandshake += std::string(4, '\0'); // security result: OK
        mHandshake += u16(u.width) + u16(u.height);
        mHandshake.append(reinterpret_cast<const char*>(W::CLIENT_PIXEL_FORMAT), 16);
        mHandshake += std::string{0, 0, 0, 5} + "bench";
    }
    // One connection: the handshake, then the update. False when it fails.
    bool run() {
        mRecv.clear();
        mSend.clear();
        mChanged = 0;
        mReader.reset();
        mReader.set_state_quietly(RfbReader::State::ProtocolVersion);
        mRecv.append(mHandshake.data(), int64_t(mHandshake.size()));
        while (!mRecv.empty() && mReader.step(nullptr) == RfbReader::Step::Done) {
        }
        mSource.start(mUpdate.message);
        while (mChanged == 0 && mReader.step(&mSource) == RfbReader::Step::Done) {
        }
        return mRecv.empty() && mSource.available() == 0 && mChanged == 1 &&
               mReader.state() == RfbReader::State::ServerMessages;
    }
    const std::string& error() const { return mError; }
    const uint8_t* pixels() const { return mFb.data(); }

  private:
    void failed(RfbFailure, std::optional<std::string_view> text) override {
        mError = std::string(text.value_or(std::string_view()));
    }
    void desktop_changed() override { ++mChanged; }
    bool has_password() const override { return false; }
    void auth_response(const uint8_t*, uint8_t*) override {}
    bool server_init(int, int, const uint8_t*, std::string_view) override { return true; }
    bool desktop_resized(int, int) override { return false; }
    PixelRows desktop_rows(int x, int y) override {
        const int64_t stride = int64_t(mUpdate.width) * RFB_BYTES_PER_PIXEL;
        return {mFb.data() + y * stride + x * RFB_BYTES_PER_PIXEL, stride};
    }
    void copy_rect(int, int, int, int, int, int) override {}
    PixelRows cursor_shape(int, int, int, int) override { return {}; }
    void cursor_shape_done() override {}

    const Update& mUpdate;
    std::string mHandshake;
    std::vector<uint8_t> mFb;
    platform::ByteBuffer mRecv, mSend;
    RfbReader mReader{*this, mRecv, mSend};
    MemorySource mSource;
    int mChanged = 0;
    std::string mError;
};

// What the floor works on: zlib chunks by stream (with the resets), JPEG
// images with their places.
struct Chunk {
    int stream;
    bool reset;
    const uint8_t* data;
    int64_t size;
    int64_t raw; // inflated size
};
struct Jpeg {
    int x, y;
    const uint8_t* data;
    int64_t size;
};
struct Parts {
    std::vector<Chunk> chunks;
    std::vector<Jpeg> jpegs;
    bool ok = true;
};

int64_t compact(const uint8_t*& p) {
    int64_t n = p[0] & 0x7f;
    if (*p++ & 0x80) {
        n |= int64_t(p[0] & 0x7f) << 7;
        if (*p++ & 0x80)
            n |= int64_t(*p++) << 14;
    }
    return n;
}

// The compressed parts of a ZRLE or Tight update (nothing for other encodings).
Parts parts_of(const Update& u) {
    Parts out;
    const auto* p = reinterpret_cast<const uint8_t*>(u.message.constData());
    const int rects = p[2] << 8 | p[3];
    p += 4;
    auto u16 = [&](int off) { return p[off] << 8 | p[off + 1]; };
    for (int i = 0; i < rects && out.ok; ++i) {
        const int x = u16(0), y = u16(2), w = u16(4), h = u16(6);
        const int32_t enc = int32_t(uint32_t(p[8]) << 24 | p[9] << 16 | p[10] << 8 | p[11]);
        p += 12;
        if (enc == W::ENCODING_ZRLE) {
            const int64_t len = int64_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
            out.chunks.push_back({0, false, p + 4, len, int64_t(w) * h * 4 * 2 + 4096});
            p += 4 + len;
        } else if (enc == W::ENCODING_TIGHT) {
            const int control = *p++;
            const int form = control >> 4;
            const bool any_reset = control & 0x0f;
            for (int s = 0; s < 4 && any_reset; ++s)
                if (control & (1 << s))
                    out.chunks.push_back({s, true, nullptr, 0, 0});
            if (form == 8) {
                p += 4;
            } else if (form == 9) {
                const int64_t len = compact(p);
                out.jpegs.push_back({x, y, p, len});
                p += len;
            } else {
                int filter = 0;
                if (control & 0x40)
                    filter = *p++;
                int64_t raw = int64_t(w) * h * 4;
                if (filter == 1) {
                    const int colours = *p++ + 1;
                    p += colours * 4;
                    raw = colours == 2 ? int64_t((w + 7) / 8) * h : int64_t(w) * h;
                }
                if (raw < 12) {
                    p += raw;
                } else {
                    const int64_t len = compact(p);
                    out.chunks.push_back({(control >> 4) & 3, false, p, len, raw});
                    p += len;
                }
            }
        } else {
            // Raw and Hextile have no compressed parts (their floor is a memcpy).
            out.ok = enc == W::ENCODING_RAW || enc == W::ENCODING_HEXTILE;
            break;
        }
    }
    return out;
}

// The floor's zlib work: the same chunks through four fresh streams.
class Inflater {
  public:
    explicit Inflater(const Parts& parts) : mParts(parts) {
        int64_t most = 0;
        for (const Chunk& c : parts.chunks)
            most = std::max(most, c.raw);
        mOut.resize(size_t(most + 1));
    }
    int64_t run() {
        z_stream z[4]{};
        bool open[4] = {};
        int64_t total = 0;
        for (const Chunk& c : mParts.chunks) {
            z_stream& s = z[c.stream];
            if (c.reset) {
                if (open[c.stream])
                    inflateEnd(&s);
                open[c.stream] = false;
                continue;
            }
            if (!open[c.stream]) {
                s = z_stream{};
                inflateInit(&s);
                open[c.stream] = true;
            }
            s.next_in = const_cast<Bytef*>(c.data);
            s.avail_in = uInt(c.size);
            s.next_out = mOut.data();
            s.avail_out = uInt(mOut.size());
            inflate(&s, Z_SYNC_FLUSH);
            total += int64_t(mOut.size()) - s.avail_out;
        }
        for (int i = 0; i < 4; ++i)
            if (open[i])
                inflateEnd(&z[i]);
        return total;
    }

  private:
    const Parts& mParts;
    std::vector<uint8_t> mOut;
};

// The floor's JPEG work: the same images into a framebuffer of the same pitch.
class JpegFloor {
  public:
    JpegFloor(const Parts& parts, const Update& u)
        : mParts(parts), mWidth(u.width), mFb(size_t(u.width) * u.height * 4),
          mTj(tjInitDecompress()) {}
    ~JpegFloor() { tjDestroy(mTj); }
    bool run() {
        bool ok = true;
        for (const Jpeg& j : mParts.jpegs) {
            int w = 0, h = 0, ss = 0, cs = 0;
            ok &= tjDecompressHeader3(mTj, j.data, static_cast<unsigned long>(j.size), &w, &h, &ss,
                                      &cs) == 0;
            ok &= tjDecompress2(mTj, j.data, static_cast<unsigned long>(j.size),
                                mFb.data() + (int64_t(j.y) * mWidth + j.x) * 4, w, mWidth * 4, h,
                                TJPF_BGRX, 0) == 0;
        }
        return ok;
    }

  private:
    const Parts& mParts;
    int mWidth;
    std::vector<uint8_t> mFb;
    tjhandle mTj;
};

// The fastest of several timed rounds, in seconds per call.
template <class F> double best_time(F&& f, double seconds) {
    double best = 1e9;
    QElapsedTimer all;
    all.start();
    do {
        QElapsedTimer t;
        int n = 0;
        t.start();
        do {
            f();
            ++n;
        } while (t.nsecsElapsed() < 20'000'000);
        best = std::min(best, double(t.nsecsElapsed()) / 1e9 / n);
    } while (all.nsecsElapsed() < qint64(seconds * 1e9));
    return best;
}

// --record: one full update per encoding from a server without authentication.
int record(const QString& host, int port, const QString& dir) {
    QDir().mkpath(dir);
    for (const Recording& r : RECORDINGS) {
        QTcpSocket s;
        s.connectToHost(host, quint16(port));
        if (!s.waitForConnected(5000)) {
            std::fprintf(stderr, "rfb_decode: cannot connect to %s:%d\n", qPrintable(host), port);
            return 1;
        }
        auto read = [&](qint64 n) {
            QByteArray b;
            while (b.size() < n && (s.bytesAvailable() > 0 || s.waitForReadyRead(5000)))
                b += s.read(n - b.size());
            return b;
        };
        read(12);
        s.write("RFB 003.008\n");
        const QByteArray types = read(uchar(read(1).at(0)));
        if (!types.contains('\1')) {
            std::fprintf(stderr, "rfb_decode: the server wants authentication\n");
            return 1;
        }
        s.write("\1");
        read(4);
        s.write("\1");
        const QByteArray init = read(24);
        read(qint64(uchar(init[20])) << 24 | uchar(init[21]) << 16 | uchar(init[22]) << 8 |
             uchar(init[23]));
        platform::ByteBuffer out;
        W w(out);
        w.set_pixel_format(W::CLIENT_PIXEL_FORMAT);
        w.set_encodings(r.encodings);
        w.fb_update_request(false, 0, 0, uchar(init[0]) << 8 | uchar(init[1]),
                            uchar(init[2]) << 8 | uchar(init[3]));
        s.write(out.data(), out.size());
        // One update was asked for: it is all that comes.
        QByteArray message;
        while (s.waitForReadyRead(1500))
            message += s.readAll();
        Update u{uchar(init[0]) << 8 | uchar(init[1]), uchar(init[2]) << 8 | uchar(init[3]),
                 message};
        Replay check(u);
        if (!check.run()) {
            std::fprintf(stderr, "rfb_decode: %s: the recorded update does not decode: %s\n",
                         r.name, check.error().c_str());
            return 1;
        }
        QFile f(file_of(dir, r.name));
        if (!f.open(QIODevice::WriteOnly) || f.write(qCompress(init.left(4) + message, 9)) <= 0) {
            std::fprintf(stderr, "rfb_decode: cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
        std::printf("%-11s %dx%d, %lld bytes\n", r.name, u.width, u.height,
                    qlonglong(message.size()));
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string data = RFB_DECODE_DATA, seconds = "1", rec, only = "all";
    if (auto rc = bench::parse_args(
            argc, argv,
            "Decodes recorded full updates per encoding; prints Mpixel/s next to the floor of "
            "the same run (zlib inflate, TurboJPEG alone, memcpy) and the bytes per update.",
            {{"data", "DIR", "folder of the recordings", &data},
             {"seconds", "S", "time per figure", &seconds},
             {"only", "NAME", "one recording (raw, hextile, zrle, tight, tight_jpeg)", &only},
             {"record", "HOST:PORT", "record the updates from this server into --data", &rec}}))
        return *rc;
    const auto secs = bench::number(argv[0], "seconds", seconds, 0.05, 60);
    if (!secs)
        return 2;
    const QString dir = QString::fromStdString(data);
    if (!rec.empty()) {
        const QString r = QString::fromStdString(rec);
        const int colon = int(r.lastIndexOf(QLatin1Char(':')));
        return record(r.left(colon), r.mid(colon + 1).toInt(), dir);
    }

    std::printf("%-11s %10s %9s %13s %12s %-15s %6s\n", "encoding", "bytes", "size", "decode Mpx/s",
                "floor Mpx/s", "floor", "ratio");
    for (const Recording& r : RECORDINGS) {
        if (only != "all" && only != r.name)
            continue;
        Update u;
        if (!load(file_of(dir, r.name), u)) {
            std::fprintf(stderr, "rfb_decode: no recording %s\n", qPrintable(file_of(dir, r.name)));
            return 1;
        }
        Replay replay(u);
        if (!replay.run()) {
            std::fprintf(stderr, "rfb_decode: %s does not decode: %s\n", r.name,
                         replay.error().c_str());
            return 1;
        }
        const Parts parts = parts_of(u);
        if (!parts.ok) {
            std::fprintf(stderr, "rfb_decode: %s holds other encodings\n", r.name);
            return 1;
        }
        const double pixels = double(u.width) * u.height;
        const double decode = best_time([&] { replay.run(); }, *secs);
        double floor = 0;
        std::string what;
        if (!parts.chunks.empty() || !parts.jpegs.empty()) {
            Inflater inflater(parts);
            JpegFloor jpeg(parts, u);
            const double z = parts.chunks.empty() ? 0 : best_time([&] { inflater.run(); }, *secs);
            const double j = parts.jpegs.empty() ? 0 : best_time([&] { jpeg.run(); }, *secs);
            floor = z + j;
            what = parts.jpegs.empty()
                       ? "inflate"
                       : "inflate+jpeg " + std::to_string(int(100 * j / floor)) + "%";
        } else {
            std::vector<uint8_t> from(replay.pixels(), replay.pixels() + size_t(pixels) * 4);
            std::vector<uint8_t> to(from.size());
            floor = best_time(
                [&] {
                    std::memcpy(to.data(), from.data(), from.size());
                    asm volatile("" : : "r"(to.data()) : "memory");
                },
                *secs);
            what = "memcpy";
        }
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", u.width, u.height);
        std::printf("%-11s %10lld %9s %13.1f %12.1f %-15s %6.2f\n", r.name,
                    qlonglong(u.message.size()), size, pixels / decode / 1e6, pixels / floor / 1e6,
                    what.c_str(), decode / floor);
    }
    return 0;
}
