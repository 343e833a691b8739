// Whole ZOLM sessions from an access point through the quib host and its script
// runtime. Input: byte 0 picks the chunk size the stream is written in, the rest
// is the stream (commands, "/load_quib N" and packages). Every quib that asks
// to run is confirmed, its form shown and painted. Checks, besides survival: no
// event-loop turn takes more than 3 s (the script watchdog stops a script after
// 1 s), and afterwards a canary quib sent on a fresh stream runs.
#include "quib_host/quib_host.h"
#include "quib_host_harness.h"
#include "tuvi/tuvi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "quib_session_fuzzer: %s\n", what);
        std::abort();
    }
}

QApplication& app() {
    static int argc = 1;
    static char name[] = "quib_session_fuzzer";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("TUVI_TEST_SOURCE_DIR"))
            qputenv("TUVI_TEST_SOURCE_DIR", TUVI_SOURCE_DIR);
        auto a = std::make_unique<QApplication>(argc, argv);
        tuvi::register_scenes();
        quib_host::register_scenes();
        return a;
    }();
    return *instance;
}

struct Session {
    quib_test::Harness h;
    qint64 longest = 0;

    // One event-loop turn and 0.05 s of test time; a quib asking to run is let.
    void turn() {
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents();
        h.world.engine().advance(0.05);
        if (h.host->awaiting_confirmation()) {
            h.host->confirm_run();
            if (QWidget* root = h.host->quib_root()) {
                root->show();
                root->repaint();
            }
        }
        longest = std::max(longest, t.elapsed());
        check(longest < 3000, "an event loop turn took over 3 s");
    }
    template <typename Pred> bool run_until(Pred pred, int rounds) {
        for (int i = 0; i < rounds && !pred(); ++i)
            turn();
        return pred();
    }
};

const QByteArray CANARY = quib_test::package(
    {{"quib.ui", "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"main\"/></ui>"},
     {"quib.js", "quib_host_api.send(\"canary\\n\", \"$0\");"}});
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 256 * 1024)
        return 0;
    app();
    Session s;
    check(s.h.spawn_open() != nullptr, "no quib host");
    s.h.host->set_instancer(quib_host::runtime_instancer());
    QTcpSocket* stream = s.h.accepted_stream();
    check(stream != nullptr, "no stream");

    const qsizetype chunk = 1 + qsizetype(data[0]) * 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        stream->write(bytes.mid(at, chunk));
        s.turn();
        s.turn();
    }
    for (int i = 0; i < 20; ++i)
        s.turn();

    // The host is still usable: the access point drops the stream, then a
    // canary quib on a new one runs.
    stream->abort();
    s.run_until([&] { return s.h.host->get_connections().isEmpty(); }, 100);
    if (s.h.host->quib()) {
        QTcpSocket* remover = s.h.accepted_stream();
        check(remover != nullptr, "no stream to remove the quib");
        remover->write("/remove_quib\n");
        check(s.run_until([&] { return !s.h.host->quib(); }, 100), "the quib was not removed");
        remover->abort();
        s.run_until([&] { return s.h.host->get_connections().isEmpty(); }, 100);
    }
    QTcpSocket* canary = s.h.accepted_stream();
    check(canary != nullptr, "no stream for the canary");
    canary->write("/load_quib " + QByteArray::number(CANARY.size()) + "\n" + CANARY);
    QByteArray got;
    check(s.run_until(
              [&] {
                  got += canary->readAll();
                  return got.contains("canary\n");
              },
              300),
          "the canary quib did not run");
    return 0;
}
