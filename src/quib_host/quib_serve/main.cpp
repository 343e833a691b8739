// quib-serve DIR [--port UDP_PORT] [--announce-to ADDRESS[:PORT]] [--name TEXT]
//            [--rate BYTES_PER_SECOND]
//
// Serves the quib in DIR as a quib access point. Lines typed on stdin go to
// the connected hosts as ZOLM commands; what the quib sends is printed on
// stdout, one received chunk per line. Progress goes to stderr.
// Exit codes: 0 when stopped by SIGINT or SIGTERM, 1 on an error, 2 on bad usage.
#include "access_point.h"

#include "network_scanners/discovery.h"
#include "quib_host/ustar_packer.h"
#include "quib_host/zolm_core.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSysInfo>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const char* const USAGE =
    "usage: quib-serve DIR [--port UDP_PORT] [--announce-to ADDRESS[:PORT]] [--name TEXT]\n"
    "                      [--rate BYTES_PER_SECOND]\n"
    "Serves the quib in DIR (quib.ui at its top, quib.js beside it) as a quib access\n"
    "point: a heartbeat every second to UDP port 44000 of ADDRESS (default: the\n"
    "broadcast address of each local IPv4 network; --announce-to may be repeated),\n"
    "the package pushed to every host that asks for it. Lines typed on stdin go to\n"
    "the hosts as ZOLM commands (/set_var mode full); what the quib sends is\n"
    "printed on stdout, one received chunk per line.\n"
    "  --port UDP_PORT  the access point's own UDP port (default: any free one)\n"
    "  --name TEXT      the description the scanners show (default: DIR's name)\n"
    "  --rate N         push the package at N bytes per second (default: at once)\n"
    "  DIR/icon.png, when there, is the icon the scanners show.\n"
    "Exit codes: 0 when stopped by Ctrl-C or SIGTERM, 1 on an error, 2 on bad usage.\n";

// Datagrams beyond this are not sent whole by every network.
constexpr qsizetype MAX_SERVICE_MESSAGE = 60000;

int stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(stop_pipe[1], &c, 1);
}

void err(const QString& text) {
    std::fprintf(stderr, "quib-serve: %s\n", qPrintable(text));
    std::fflush(stderr);
}

int usage_error(const QString& text) {
    err(text);
    std::fputs(USAGE, stderr);
    return 2;
}

std::optional<quint16> port_number(const QString& text) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535 || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return quint16(value);
}

// "A.B.C.D" or "A.B.C.D:PORT".
std::optional<quib_serve::Target> target(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    quib_serve::Target t;
    t.port = network_scanners::discovery::QUIB_AP_PORT;
    if (colon >= 0) {
        const auto port = port_number(text.mid(colon + 1));
        if (!port || *port == 0)
            return std::nullopt;
        t.port = *port;
    }
    t.address = QHostAddress(colon >= 0 ? text.left(colon) : text);
    if (t.address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    return t;
}

// The option an argument names: "--port=5" and "-port" name "port".
QString option_name(const QString& arg) {
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    return name.left(name.indexOf(QLatin1Char('=')));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption port_option(QStringLiteral("port"), {}, QStringLiteral("UDP_PORT"));
    const QCommandLineOption announce_option(QStringLiteral("announce-to"), {},
                                             QStringLiteral("ADDRESS[:PORT]"));
    const QCommandLineOption name_option(QStringLiteral("name"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption rate_option(QStringLiteral("rate"), {},
                                         QStringLiteral("BYTES_PER_SECOND"));
    QCommandLineParser parser;
    // "-port" is "--port"; "-hx" is no bundle of "-h" and "-x".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({help, port_option, announce_option, name_option, rate_option});
    const bool parsed = parser.parse(args);
    if (parser.isSet(help)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (!parsed) {
        // The parser's own texts name no argument as typed: say it in ours.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            for (const QString& a : args.mid(1))
                if (a.startsWith(QLatin1Char('-')) && option_name(a) == unknown.first())
                    return usage_error(QStringLiteral("unknown option: ") + a);
        }
        const QString last = args.last();
        for (const QCommandLineOption& o : {port_option, announce_option, name_option, rate_option})
            if (last.startsWith(QLatin1Char('-')) && o.names().contains(option_name(last)))
                return usage_error(last + QStringLiteral(" needs a value"));
        return usage_error(parser.errorText());
    }

    quib_serve::AccessPointOptions options;
    if (parser.isSet(port_option)) {
        const QString value = parser.value(port_option);
        const auto port = port_number(value);
        if (!port)
            return usage_error(QStringLiteral("not a UDP port: ") + value);
        options.port = *port;
    }
    for (const QString& value : parser.values(announce_option)) {
        const auto t = target(value);
        if (!t)
            return usage_error(QStringLiteral("not an IPv4 address[:port]: ") + value);
        options.announce_to << *t;
    }
    if (parser.isSet(rate_option)) {
        const QString value = parser.value(rate_option);
        bool ok = false;
        options.rate = value.toInt(&ok);
        if (!ok || options.rate <= 0)
            return usage_error(QStringLiteral("not a rate in bytes per second: ") + value);
    }
    const QString name = parser.value(name_option);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return usage_error(QStringLiteral("more than one DIR: ") + positional[1]);
    const QString dir = positional.value(0);
    if (dir.isEmpty())
        return usage_error(QStringLiteral("no DIR given"));
    if (!QFileInfo(dir).isDir()) {
        err(dir + QStringLiteral(": not a directory"));
        return 1;
    }
    if (!QFileInfo(QDir(dir).filePath(QStringLiteral("quib.ui"))).isFile()) {
        err(dir + QStringLiteral(": no quib.ui at its top"));
        return 1;
    }
    QString error;
    const auto packed =
        quib_host::ustar::pack_directory(dir, quib_host::ZolmCore::MAX_QUIB_DATA_SIZE, &error);
    if (!packed) {
        err(error);
        return 1;
    }
    options.package = packed->package;
    options.host_name = QSysInfo::machineHostName();
    options.desc = name.isEmpty() ? QFileInfo(QFileInfo(dir).absoluteFilePath()).fileName() : name;
    QFile icon(QDir(dir).filePath(QStringLiteral("icon.png")));
    if (icon.exists()) {
        if (icon.open(QIODevice::ReadOnly) && icon.size() < MAX_SERVICE_MESSAGE)
            options.icon_base64 = icon.readAll().toBase64();
        if (options.icon_base64.size() + options.desc.size() + options.host_name.size() + 64 >
            MAX_SERVICE_MESSAGE) {
            options.icon_base64.clear();
            err(QStringLiteral("icon.png is too large for a datagram: left out"));
        }
    }

    quib_serve::AccessPoint ap(options);
    QObject::connect(&ap, &quib_serve::AccessPoint::status, [](const QString& s) { err(s); });
    QObject::connect(&ap, &quib_serve::AccessPoint::received, [](const QByteArray& chunk) {
        std::fwrite(chunk.constData(), 1, size_t(chunk.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    if (!ap.start(&error)) {
        err(error);
        return 1;
    }
    QStringList targets;
    for (const quib_serve::Target& t : std::as_const(options.announce_to))
        targets << t.address.toString() + QLatin1Char(':') + QString::number(t.port);
    err(QStringLiteral("serving %1 (%2 files, %3 bytes) as \"%4\" on UDP port %5; heartbeats to %6")
            .arg(dir)
            .arg(packed->files.size())
            .arg(options.package.size())
            .arg(options.desc)
            .arg(ap.port())
            .arg(targets.isEmpty() ? QStringLiteral("the local broadcast addresses")
                                   : targets.join(QStringLiteral(", "))));

    // SIGINT and SIGTERM end the event loop through a pipe.
    if (pipe(stop_pipe) != 0) {
        err(QStringLiteral("pipe failed"));
        return 1;
    }
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    QSocketNotifier stop(stop_pipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    // Lines from stdin, relayed as they complete; at the end of stdin the
    // access point goes on serving.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, qsizetype(n));
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            if (ap.send_line(line) == 0)
                err(QStringLiteral("no host connected; line dropped: ") + QString::fromUtf8(line));
        }
        if (pending.size() > quib_host::ZolmCore::DEFAULT_MAX_LINE) {
            err(QStringLiteral("input line too long; dropped"));
            pending.clear();
        }
    });
    return app.exec();
}
