#pragma once
// The application binary run as a process by a test: its standard error is kept,
// and a test waits for a line of it.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tuvi_test {

class AppProcess {
  public:
    AppProcess() {
        mProcess.setStandardOutputFile(QProcess::nullDevice());
        mProcess.setReadChannel(QProcess::StandardError);
    }
    ~AppProcess() {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.kill();
            mProcess.waitForFinished(5000);
        }
    }
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    QProcess& process() { return mProcess; }
    qint64 pid() const { return mProcess.processId(); }

    bool start(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
        mProcess.setProcessEnvironment(env);
        mProcess.start(program, args);
        return mProcess.waitForStarted(10000);
    }
    // True once a line of standard error contains `text`, within the time.
    bool wait_for(const QByteArray& text, int ms) {
        QElapsedTimer t;
        t.start();
        while (!mErr.contains(text) && t.elapsed() < ms && mProcess.state() == QProcess::Running) {
            mProcess.waitForReadyRead(100);
            mErr += mProcess.readAllStandardError();
        }
        mErr += mProcess.readAllStandardError();
        return mErr.contains(text);
    }
    // Waits for the end; false when it did not come within the time.
    bool wait_end(int ms) {
        const bool ended = mProcess.waitForFinished(ms);
        mErr += mProcess.readAllStandardError();
        return ended;
    }
    QByteArray err() {
        mErr += mProcess.readAllStandardError();
        return mErr;
    }

  private:
    QProcess mProcess;
    QByteArray mErr;
};

} // namespace tuvi_test
