#include "x_display.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

namespace tuvi_test {

XDisplay::~XDisplay() {
    stop_clients();
}

void XDisplay::stop_clients() {
    for (QProcess* p : mClients) {
        p->kill();
        p->waitForFinished(3000);
        delete p;
    }
    mClients.clear();
}

void stop_process(QProcess& p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

QProcessEnvironment XDisplay::x_environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), mDisplay);
    return env;
}

QProcess* XDisplay::start_x(const QString& program, const QStringList& args) {
    auto* p = new QProcess;
    mClients << p;
    p->setProcessEnvironment(x_environment());
    p->start(program, args);
    return p->waitForStarted(5000) ? p : nullptr;
}

QString XDisplay::run_x(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(x_environment());
    p.start(program, args);
    if (!p.waitForFinished(10000))
        return QStringLiteral("<timeout>");
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QByteArray read_first_line(QProcess& p, int ms) {
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains('\n') && t.elapsed() < ms && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        out += p.readAllStandardOutput();
    }
    return out.contains('\n') ? out.left(out.indexOf('\n')) : QByteArray();
}

bool wait_listening(int port, const QProcess& alive, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && alive.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (probe.waitForConnected(500))
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace tuvi_test
