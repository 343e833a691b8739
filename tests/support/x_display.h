#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tuvi_test {

// The X clients a test runs on a test server's display; they stop with it.
class XDisplay {
  public:
    XDisplay() = default;
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    QString display() const { return mDisplay; }

    // An X client on the display, kept running until stop_clients() (null when
    // it does not start).
    QProcess* start_x(const QString& program, const QStringList& args);
    // Runs an X client to its end: its standard output, or "<timeout>".
    QString run_x(const QString& program, const QStringList& args);
    void stop_clients();

  protected:
    QProcessEnvironment x_environment() const;

    QString mDisplay;

  private:
    QList<QProcess*> mClients;
};

// Ends a process: terminated, killed when it has not ended within 5 s.
void stop_process(QProcess& p);
// Reads a started process's standard output until it holds a line: the line,
// or empty when none came within the time.
QByteArray read_first_line(QProcess& p, int ms);
// True once a TCP connect to the loopback port succeeds while `alive` is
// running, within the time.
bool wait_listening(int port, const QProcess& alive, int ms);

} // namespace tuvi_test
