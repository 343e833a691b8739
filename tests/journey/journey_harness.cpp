#include "journey_harness.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>
#include <QtEndian>
#include <csignal>

namespace journey {

namespace {

void pause_ms(int ms) {
    QThread::msleep(ms);
}

} // namespace

// --- Xvfb

Xvfb::~Xvfb() {
    stop();
}

bool Xvfb::start(QSize size) {
    mSize = size;
    mServer.setProcessChannelMode(QProcess::SeparateChannels);
    // The server picks a free display itself and writes its number to stdout.
    mServer.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-fbdir"),
                   mDir.path()});
    if (!mServer.waitForStarted(10000))
        return false;
    const QByteArray line = tuvi_test::read_first_line(mServer, 15000);
    if (line.trimmed().isEmpty())
        return false;
    mDisplay = QLatin1Char(':') + QString::fromLatin1(line.trimmed());
    return true;
}

void Xvfb::stop() {
    stop_clients();
    tuvi_test::stop_process(mServer);
}

QImage Xvfb::screenshot() const {
    // The screen file is an XWD image: a header of 32-bit fields, the window
    // name, a colour table, then the pixels.
    QFile f(QDir(mDir.path()).filePath(QStringLiteral("Xvfb_screen0")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    if (data.size() < 100)
        return {};
    auto field = [&](int i, bool big) {
        const auto* p = reinterpret_cast<const uchar*>(data.constData()) + 4 * i;
        return big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    };
    const bool big = field(1, true) == 7; // file_version
    const quint32 header = field(0, big), bpp = field(11, big), stride = field(12, big);
    const quint32 width = field(4, big), height = field(5, big), ncolors = field(19, big);
    const bool lsb_pixels = field(7, big) == 0;
    const quint32 rmask = field(14, big), gmask = field(15, big), bmask = field(16, big);
    const qint64 offset = qint64(header) + qint64(ncolors) * 12;
    if (bpp != 32 || offset + qint64(stride) * height > data.size())
        return {};
    auto shift_of = [](quint32 mask) {
        int s = 0;
        while (mask && !(mask & 1u)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uchar*>(data.constData()) + offset + y * stride;
        for (quint32 x = 0; x < width; ++x) {
            const quint32 v = lsb_pixels ? qFromLittleEndian<quint32>(row + 4 * x)
                                         : qFromBigEndian<quint32>(row + 4 * x);
            image.setPixel(int(x), int(y),
                           qRgb(int((v & rmask) >> shift_of(rmask)),
                                int((v & gmask) >> shift_of(gmask)),
                                int((v & bmask) >> shift_of(bmask))));
        }
    }
    return image;
}

// --- state readers

QJsonArray controls(const State& s) {
    return s.value(QLatin1String("controls")).toArray();
}

QRect rect_of(const QJsonObject& o) {
    const QJsonArray r = o.value(QLatin1String("rect")).isArray()
                             ? o.value(QLatin1String("rect")).toArray()
                             : o.value(QLatin1String("item")).toArray();
    if (r.size() != 4)
        return {};
    return QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
}

QRect whole_item_of(const State& s, int id) {
    for (const QJsonValue& v : s.value(QLatin1String("tasks")).toArray())
        if (v.toObject().value(QLatin1String("id")).toInt() == id) {
            const QJsonArray r = v.toObject().value(QLatin1String("item_whole")).toArray();
            if (r.size() == 4)
                return QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
        }
    return {};
}

Control find_control(const State& s, const QStringList& parts, const QString& cls) {
    for (const QJsonValue& v : controls(s)) {
        const QJsonObject c = v.toObject();
        if (!cls.isEmpty() && c.value(QLatin1String("class")).toString() != cls)
            continue;
        const QString text = c.value(QLatin1String("text")).toString();
        bool all = true;
        for (const QString& part : parts)
            all = all && text.contains(part, Qt::CaseInsensitive);
        if (all && !rect_of(c).isEmpty())
            return c;
    }
    return {};
}

QJsonArray tasks_on_bar(const State& s) {
    QJsonArray out;
    for (const QJsonValue& v : s.value(QLatin1String("tasks")).toArray())
        if (!rect_of(v.toObject()).isEmpty())
            out.append(v);
    return out;
}

QRect task_bar_rect(const State& s) {
    QRect r;
    for (const QJsonValue& v : tasks_on_bar(s))
        r |= rect_of(v.toObject());
    return r;
}

int task_id(const State& s, const QString& name) {
    for (const QJsonValue& v : s.value(QLatin1String("tasks")).toArray())
        if (v.toObject().value(QLatin1String("name")).toString() == name)
            return v.toObject().value(QLatin1String("id")).toInt();
    return -1;
}

int task_count(const State& s, const QString& name) {
    int n = 0;
    for (const QJsonValue& v : s.value(QLatin1String("tasks")).toArray())
        n += v.toObject().value(QLatin1String("name")).toString() == name ? 1 : 0;
    return n;
}

QString active_task_name(const State& s) {
    const int id = s.value(QLatin1String("active_task")).toInt(-1);
    for (const QJsonValue& v : s.value(QLatin1String("tasks")).toArray())
        if (v.toObject().value(QLatin1String("id")).toInt() == id)
            return v.toObject().value(QLatin1String("name")).toString();
    return {};
}

QString describe(const State& s) {
    if (s.isEmpty())
        return QStringLiteral("(no state: the application did not answer)");
    QStringList lines{QStringLiteral("active task: ") + active_task_name(s)};
    QStringList tasks;
    for (const QJsonValue& v : s.value(QLatin1String("tasks")).toArray())
        tasks << QStringLiteral("%1 %2")
                     .arg(v.toObject().value(QLatin1String("id")).toInt())
                     .arg(v.toObject().value(QLatin1String("name")).toString());
    lines << QStringLiteral("tasks: ") + tasks.join(QStringLiteral(", "));
    for (const QJsonValue& v : controls(s)) {
        const QJsonObject c = v.toObject();
        const QRect r = rect_of(c);
        lines << QStringLiteral("  %1 %2 \"%3\" at %4,%5 %6x%7")
                     .arg(c.value(QLatin1String("class")).toString(),
                          c.value(QLatin1String("name")).toString(),
                          c.value(QLatin1String("text")).toString().left(120))
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height());
    }
    return lines.join(QLatin1Char('\n'));
}

// --- App

App::App(const tuvi_test::XDisplay& display, const QString& data_dir)
    : mDisplay(display), mDataDir(data_dir) {
    mStateFile = QDir(mStateDir.path()).filePath(QStringLiteral("state.json"));
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
}

App::~App() {
    kill();
}

QString App::binary() {
    const QString chosen = qEnvironmentVariable("TUVI_JOURNEY_APP");
    return chosen.isEmpty() ? QStringLiteral(TUVI_APP_PATH) : chosen;
}

bool App::start(const QStringList& args, const QStringList& env) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), mDisplay.display());
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    e.insert(QStringLiteral("TUVI_DEBUG_STATE_FILE"), mStateFile);
    e.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.svg.warning=false"));
    e.remove(QStringLiteral("QT_SCALE_FACTOR"));
    for (const QString& kv : env)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    mProcess.setProcessEnvironment(e);
    mOutput.clear();
    mEnded = false;
    mSeq = 0;
    QFile::remove(mStateFile);
    mProcess.start(binary(), QStringList{QStringLiteral("--data-dir"), mDataDir} + args);
    if (!mProcess.waitForStarted(10000))
        return false;
    // The window, by the application's process id.
    QProcess search;
    search.setProcessEnvironment(e);
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"),
                  QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(mProcess.processId()), QStringLiteral("--name"),
                  QStringLiteral("^tuvi$")});
    if (!search.waitForFinished(30000)) {
        search.kill();
        search.waitForFinished(1000);
        return false;
    }
    mWindowId =
        QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n')).first();
    if (mWindowId.isEmpty())
        return false;
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mWindowId});
    return !wait_state([](const State& s) { return !active_task_name(s).isEmpty(); }, 20000)
                .isEmpty();
}

int App::wait_exit(int ms) {
    if (mProcess.state() != QProcess::NotRunning && !mProcess.waitForFinished(ms))
        return -1;
    output();
    return mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
}

void App::kill() {
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.kill();
    mProcess.waitForFinished(5000);
}

QString App::output() {
    mOutput += QString::fromLocal8Bit(mProcess.readAll());
    if (mProcess.state() == QProcess::NotRunning && !mEnded) {
        mEnded = true;
        mOutput += mProcess.exitStatus() == QProcess::CrashExit
                       ? QStringLiteral("[tuvi crashed]\n")
                       : QStringLiteral("[tuvi exited with %1]\n").arg(mProcess.exitCode());
    }
    return mOutput;
}

State App::state() {
    output(); // a full pipe would stall the application
    if (!running())
        return {};
    ::kill(pid_t(mProcess.processId()), SIGUSR1);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000 && running()) {
        QFile f(mStateFile);
        if (f.open(QIODevice::ReadOnly)) {
            const State s = QJsonDocument::fromJson(f.readAll()).object();
            const int seq = s.value(QLatin1String("seq")).toInt();
            if (seq > mSeq) {
                mSeq = seq;
                return s;
            }
        }
        pause_ms(20);
    }
    return {};
}

State App::wait_state(const std::function<bool(const State&)>& ok, int ms) {
    QElapsedTimer t;
    t.start();
    State last;
    do {
        last = state();
        if (!last.isEmpty() && ok(last))
            return last;
        pause_ms(100);
    } while (t.elapsed() < ms && running());
    return {};
}

Control App::wait_control(const QStringList& parts, int ms, const QString& cls) {
    const State s =
        wait_state([&](const State& st) { return !find_control(st, parts, cls).isEmpty(); }, ms);
    return s.isEmpty() ? Control() : find_control(s, parts, cls);
}

bool App::wait_active(const QString& task_name, int ms) {
    return !wait_state([&](const State& s) { return active_task_name(s) == task_name; }, ms)
                .isEmpty();
}

bool App::wait_active_id(int id, int ms) {
    return !wait_state(
                [&](const State& s) { return s.value(QLatin1String("active_task")).toInt() == id; },
                ms)
                .isEmpty();
}

bool App::wait_colour(const Xvfb& screen, const QString& task_name, QColor colour, double share,
                      int ms) {
    QElapsedTimer t;
    t.start();
    do {
        const State s = state();
        const QRect window =
            rect_of(QJsonObject{{QStringLiteral("rect"), s.value(QLatin1String("window"))}});
        if (active_task_name(s) == task_name &&
            colour_share(screen.screenshot(), window, colour) >= share)
            return true;
        pause_ms(200);
    } while (t.elapsed() < ms && running());
    return false;
}

bool App::xdotool(const QStringList& args) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), mDisplay.display());
    p.setProcessEnvironment(e);
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool App::click(QPoint at) {
    // The pointer rests a moment before the press, as a finger would. (No --sync:
    // it waits for ever when the pointer is at the spot already.)
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("sleep"), QStringLiteral("0.05"), QStringLiteral("click"),
                    QStringLiteral("1")});
}

bool App::drag(QPoint from, QPoint to) {
    QStringList args{QStringLiteral("mousemove"), QString::number(from.x()),
                     QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int i = 1; i <= 8; ++i) {
        const QPoint p = from + (to - from) * i / 8;
        args << QStringLiteral("sleep") << QStringLiteral("0.03") << QStringLiteral("mousemove")
             << QString::number(p.x()) << QString::number(p.y());
    }
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    return xdotool(args);
}

bool App::tap(const Control& control) {
    const QRect r = rect_of(control);
    return !r.isEmpty() && click(r.center());
}

bool App::tap_text(const QStringList& parts, int ms, const QString& cls) {
    return tap(wait_control(parts, ms, cls));
}

bool App::tap_task(const QString& task_name, int ms) {
    const State s = wait_state(
        [&](const State& st) {
            for (const QJsonValue& v : st.value(QLatin1String("tasks")).toArray())
                if (v.toObject().value(QLatin1String("name")).toString() == task_name &&
                    !rect_of(v.toObject()).isEmpty())
                    return true;
            return false;
        },
        ms);
    for (const QJsonValue& v : s.value(QLatin1String("tasks")).toArray())
        if (v.toObject().value(QLatin1String("name")).toString() == task_name)
            return click(rect_of(v.toObject()).center());
    return false;
}

bool App::tap_task_id(int id, int ms) {
    const auto item = [id](const State& st) {
        for (const QJsonValue& v : st.value(QLatin1String("tasks")).toArray())
            if (v.toObject().value(QLatin1String("id")).toInt() == id)
                return rect_of(v.toObject());
        return QRect();
    };
    const State s = wait_state([&](const State& st) { return !item(st).isEmpty(); }, ms);
    return !s.isEmpty() && click(item(s).center());
}

bool App::key(const QStringList& keys) {
    return xdotool(
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + keys);
}

bool App::type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

bool App::wheel(QPoint at, int clicks) {
    const QString button = clicks > 0 ? QStringLiteral("4") : QStringLiteral("5");
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("sleep"), QStringLiteral("0.05"), QStringLiteral("click"),
                    QStringLiteral("--repeat"), QString::number(qAbs(clicks)),
                    QStringLiteral("--delay"), QStringLiteral("40"), button});
}

// --- KeyLog

KeyLog::~KeyLog() {
    if (mXev) {
        mXev->kill();
        mXev->waitForFinished(3000);
        delete mXev;
    }
}

bool KeyLog::start(tuvi_test::XDisplay& display, QSize size) {
    mXev = new QProcess;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), display.display());
    mXev->setProcessEnvironment(e);
    // Line-buffered, so each event arrives as it happens.
    mXev->start(QStringLiteral("stdbuf"),
                {QStringLiteral("-oL"), QStringLiteral("xev"), QStringLiteral("-event"),
                 QStringLiteral("keyboard"), QStringLiteral("-geometry"),
                 QStringLiteral("%1x%2+0+0").arg(size.width()).arg(size.height())});
    if (!mXev->waitForStarted(5000))
        return false;
    const QString id = display
                           .run_x(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--sync"),
                                   QStringLiteral("--name"), QStringLiteral("^Event Tester$")})
                           .section(QLatin1Char('\n'), 0, 0);
    if (id.isEmpty() || id == QLatin1String("<timeout>"))
        return false;
    display.run_x(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), id});
    pause_ms(200);
    events();
    clear();
    return true;
}

QStringList KeyLog::events() {
    if (!mXev)
        return mEvents;
    mXev->waitForReadyRead(50);
    mPending += mXev->readAllStandardOutput();
    // "KeyPress event, ..." is followed a line later by "... (keysym 0x68, h), ...".
    static const QRegularExpression kind(QStringLiteral("^(KeyPress|KeyRelease) event"));
    static const QRegularExpression keysym(
        QStringLiteral("keycode (\\d+) \\(keysym (0x[0-9a-fA-F]+), (\\(no name\\)|[^)]+)\\)"));
    qsizetype nl;
    while ((nl = mPending.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(mPending.left(nl));
        mPending.remove(0, nl + 1);
        if (const auto m = kind.match(line); m.hasMatch()) {
            mLastEvent = m.captured(1);
            continue;
        }
        if (const auto m = keysym.match(line); m.hasMatch() && !mLastEvent.isEmpty()) {
            // A keysym without a name is logged by its number. xev names a release
            // by the modifiers of that moment (H released after Shift reads "h"):
            // a release takes the name its key's press had.
            const int code = m.captured(1).toInt();
            const bool press = mLastEvent == QLatin1String("KeyPress");
            QString name =
                m.captured(3) == QLatin1String("(no name)") ? m.captured(2) : m.captured(3);
            if (press)
                mPressed.insert(code, name);
            else if (const QString pressed = mPressed.take(code); !pressed.isEmpty())
                name = pressed;
            if (!name.startsWith(QLatin1String("Shift_")))
                mEvents << (press ? QLatin1Char('+') : QLatin1Char('-')) + name;
            mLastEvent.clear();
        }
    }
    return mEvents;
}

QStringList KeyLog::wait_events(int count, int ms) {
    QElapsedTimer t;
    t.start();
    while (events().size() < count && t.elapsed() < ms)
        pause_ms(20);
    // A moment more, so that events beyond the expected ones show too.
    pause_ms(300);
    return events();
}

void KeyLog::clear() {
    mEvents.clear();
}

double colour_share(const QImage& image, const QRect& area, QColor colour, int tolerance) {
    const QRect r = area & image.rect();
    if (r.isEmpty())
        return 0.0;
    qint64 hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            hits += qAbs(c.red() - colour.red()) <= tolerance &&
                            qAbs(c.green() - colour.green()) <= tolerance &&
                            qAbs(c.blue() - colour.blue()) <= tolerance
                        ? 1
                        : 0;
        }
    return double(hits) / double(qint64(r.width()) * r.height());
}

} // namespace journey
