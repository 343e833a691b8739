#pragma once
// The application as a person uses it: the tuvi binary on an Xvfb screen,
// driven by xdotool (clicks as taps, keys, wheel) and read through its state
// dump (TUVI_DEBUG_STATE_FILE) and the screen's pixels.

#include "support/private_network.h"
#include "support/x_display.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace journey {

// An Xvfb server of the given size on a free display. Xvfb keeps its screen in
// a file, so a screenshot needs no other program.
class Xvfb : public tuvi_test::XDisplay {
  public:
    Xvfb() = default;
    ~Xvfb();
    bool start(QSize size);
    void stop();
    QSize size() const { return mSize; }
    // The screen as it is now (null when it cannot be read).
    QImage screenshot() const;

  private:
    QTemporaryDir mDir;
    QProcess mServer;
    QSize mSize;
};

using State = QJsonObject;
using Control = QJsonObject;

// Readers of a state dump.
QJsonArray controls(const State& s);
QRect rect_of(const QJsonObject& control_or_task);
// Where task id's whole item on the bar lies, also while it is scrolled out of
// sight; empty when the task has no item.
QRect whole_item_of(const State& s, int id);
// The tasks that have a task bar item, in id order.
QJsonArray tasks_on_bar(const State& s);
// The first visible control whose text contains every part (case-insensitive),
// or an empty object.
Control find_control(const State& s, const QStringList& parts, const QString& cls = {});
// The id of the first task of that name, or -1.
int task_id(const State& s, const QString& name);
// The part of the task bar that holds the visible items.
QRect task_bar_rect(const State& s);
int task_count(const State& s, const QString& name);
QString active_task_name(const State& s);
// The texts of the controls, one per line (for failure messages).
QString describe(const State& s);

// The tuvi application on an X display with its own user data directory.
class App {
  public:
    App(const tuvi_test::XDisplay& display, const QString& data_dir);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The binary: TUVI_JOURNEY_APP when set, else the tuvi of this build tree.
    static QString binary();

    // Starts it with these arguments and waits until its window is mapped and
    // its first state names the shown task.
    bool start(const QStringList& args = {}, const QStringList& env = {});
    bool running() const { return mProcess.state() == QProcess::Running; }
    // The exit code once it has ended within the time, else -1 (still running,
    // or crashed: see crashed()).
    int wait_exit(int ms);
    bool crashed() const { return mProcess.exitStatus() == QProcess::CrashExit; }
    void kill();
    // What it wrote on standard error and output so far (a sanitizer report).
    QString output();

    // A fresh dump of its state; empty when it does not answer.
    State state();
    // Polls the state until `ok` holds: that state, or an empty one at the time limit.
    State wait_state(const std::function<bool(const State&)>& ok, int ms = 10000);
    Control wait_control(const QStringList& parts, int ms = 10000, const QString& cls = {});
    // The task of that name shown (active) within the time.
    bool wait_active(const QString& task_name, int ms = 10000);
    bool wait_active_id(int id, int ms = 10000);
    // True when the screen's pixels in the shown window are `colour` for at
    // least `share` of them within the time, while `task_name` is shown.
    bool wait_colour(const Xvfb& screen, const QString& task_name, QColor colour,
                     double share = 0.05, int ms = 15000);

    // Input through the X server, as a person gives it.
    bool click(QPoint at);
    // A finger put down at `from`, moved to `to` in steps and lifted.
    bool drag(QPoint from, QPoint to);
    bool tap(const Control& control);
    // Waits for a control with that text and taps its centre.
    bool tap_text(const QStringList& parts, int ms = 10000, const QString& cls = {});
    // Taps the task bar item of the first task of that name.
    bool tap_task(const QString& task_name, int ms = 10000);
    bool tap_task_id(int id, int ms = 10000);
    bool key(const QStringList& keys);
    bool type(const QString& text);
    // Wheel turns at a point: positive away from the user (button 4), negative
    // towards (button 5).
    bool wheel(QPoint at, int clicks);

  private:
    bool xdotool(const QStringList& args);

    const tuvi_test::XDisplay& mDisplay;
    QString mDataDir;
    QString mStateFile;
    QTemporaryDir mStateDir;
    QProcess mProcess;
    QString mOutput;
    bool mEnded = false;
    QString mWindowId;
    int mSeq = 0;
};

// The keyboard events an X display's focused xev window receives, as
// "+keysym" for a press and "-keysym" for a release.
class KeyLog {
  public:
    ~KeyLog();
    // A window covering the display's top-left `size`, focused.
    bool start(tuvi_test::XDisplay& display, QSize size);
    // Every event so far, without the Shift keys (whether a server fakes Shift
    // around a capital is its own business).
    QStringList events();
    // Waits until at least `count` events are logged (or the time is up).
    QStringList wait_events(int count, int ms = 5000);
    void clear();

  private:
    QProcess* mXev = nullptr;
    QByteArray mPending;
    QStringList mEvents;
    QString mLastEvent;
    QHash<int, QString> mPressed; // keycode -> keysym name of its press
};

// Share of the pixels of `area` within `tolerance` per channel of `colour`.
double colour_share(const QImage& image, const QRect& area, QColor colour, int tolerance = 24);

} // namespace journey

// Every journey starts the application, which scans the network at start-up.
#define JOURNEY_REQUIRE_PRIVATE_NETWORK()                                                          \
    do {                                                                                           \
        if (!tuvi_test::in_private_namespace())                                                    \
            QSKIP("not inside a private network namespace: the application scans the "             \
                  "network at start-up");                                                          \
    } while (false)
