#pragma once

// A quib host in a test world: the module spawned through the core, a fake
// access point on loopback (a UDP socket for the service request, TCP streams
// toward the host) and a fake quib in place of the script runtime.

#include "quib_host/connection.h"
#include "quib_host/quib_host.h"
#include "quib_host/quib_host_api.h"
#include "quib_host/quib_host_module.h"
#include "quib_host/quib_instance.h"
#include "quib_host/status_screen.h"
#include "rlib/rlib.h"
#include "support/core_fixture.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/task.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace quib_test {

// A ustar entry: header (name, octal size) and the data padded to 512 bytes.
inline QByteArray tar_entry(const QByteArray& name, const QByteArray& data) {
    QByteArray h(512, '\0');
    h.replace(0, name.size(), name);
    const QByteArray size = QByteArray::number(data.size(), 8).rightJustified(11, '0');
    h.replace(124, size.size(), size);
    QByteArray out = h + data;
    if (data.size() % 512)
        out.append(QByteArray(512 - data.size() % 512, '\0'));
    return out;
}

// A package of the given files and the two zero blocks.
inline QByteArray package(const QList<QPair<QByteArray, QByteArray>>& files) {
    QByteArray out;
    for (const auto& [name, data] : files)
        out += tar_entry(name, data);
    return out + QByteArray(1024, '\0');
}

inline QByteArray small_package() {
    return package(
        {{"quib.ui", "<ui version=\"4.0\"/>"}, {"quib.js", "var x = ':/images/a.png';"}});
}

// The quib a test gets instead of a script runtime: a root widget "main" with
// a button "button", and a script engine of its own that sees the API object.
class FakeQuib : public quib_host::QuibInstance {
  public:
    explicit FakeQuib(QObject* api) {
        mRoot = new QWidget;
        mRoot->setObjectName(QStringLiteral("main"));
        mRoot->setGeometry(0, 0, 300, 200);
        auto* layout = new QVBoxLayout(mRoot);
        auto* button = new QPushButton(QStringLiteral("Press"), mRoot);
        button->setObjectName(QStringLiteral("button"));
        layout->addWidget(button);
        mEngine.globalObject().setProperty(QStringLiteral("quib_host_api"),
                                           mEngine.newQObject(api));
    }
    ~FakeQuib() override {
        if (mRoot && !mRoot->parent() && !mTaken)
            delete mRoot;
    }
    QWidget* root() const override {
        mTaken = true;
        return mRoot;
    }
    QJSValue call(const QJSValue& function, const QJSValue& self,
                  const QJSValueList& args) override {
        ++calls;
        return const_cast<QJSValue&>(function).callWithInstance(self, args);
    }
    QString to_text(const QJSValue& value) override { return value.toString(); }
    QJSValue call_method(const QJSValue& object, const QString& name,
                         const QJSValueList& args) override {
        ++calls;
        QJSValue function = object.property(name);
        return function.isCallable() ? function.callWithInstance(object, args) : QJSValue();
    }
    QJSValue wrap(QObject* object) override {
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return mEngine.newQObject(object);
    }
    QJSValue to_script(const QVariant& value) override { return mEngine.toScriptValue(value); }
    QWidget* instance_form(const QString& file, const QString& name) override {
        auto* w = new QPushButton(file);
        w->setObjectName(name);
        return w;
    }
    bool go_back() override { return go_back_answer; }
    QJSEngine& engine() { return mEngine; }

    int calls = 0;
    bool go_back_answer = false;

  private:
    QJSEngine mEngine;
    QPointer<QWidget> mRoot;
    mutable bool mTaken = false;
};

class Harness {
  public:
    Harness() : world(tuvi_test::source_path(QStringLiteral("resources"))) {
        apUdp = std::make_unique<QUdpSocket>();
        QVERIFY(apUdp->bind(QHostAddress::LocalHost, 0));
    }
    ~Harness() {
        streams.clear();
        apUdp.reset();
    }

    quib_host::QuibHostModule* spawn() {
        host = qobject_cast<quib_host::QuibHostModule*>(
            world.core()->spawn_module(QStringLiteral("quib_host")));
        if (host)
            host->set_instancer([this](const QString& dir, QObject* api, const quib_host::QuibLog&,
                                       QString* error) -> std::unique_ptr<quib_host::QuibInstance> {
                instanced_dirs << dir;
                if (fail_instancing) {
                    *error = QStringLiteral("Failed to instance QUIB");
                    return nullptr;
                }
                auto quib = std::make_unique<FakeQuib>(api);
                quib_made = quib.get();
                return quib;
            });
        return host;
    }
    quib_host::QuibHostModule* spawn_open() {
        if (!spawn())
            return nullptr;
        host->connect_to_interface(QStringLiteral("127.0.0.1"), apUdp->localPort());
        return host;
    }

    // Event loop turns and 0.05 s of test time, until pred holds.
    bool run_until(const std::function<bool()>& pred, int max_rounds = 300) {
        for (int i = 0; i < max_rounds && !pred(); ++i) {
            QCoreApplication::processEvents();
            world.engine().advance(0.05);
        }
        return pred();
    }
    void run(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents();
            world.engine().advance(0.05);
        }
    }

    // A stream from the access point (or from `from`) to the host's TCP port.
    QTcpSocket* connect_stream(const QHostAddress& from = QHostAddress::LocalHost) {
        auto s = std::make_unique<QTcpSocket>();
        if (from != QHostAddress::LocalHost)
            s->bind(from, 0);
        // Test time runs faster than the kernel's delayed acknowledgements.
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        s->connectToHost(QHostAddress::LocalHost, quint16(host->tcp_port()));
        QTcpSocket* raw = s.get();
        streams.push_back(std::move(s));
        return raw;
    }
    // A stream that the host has accepted.
    QTcpSocket* accepted_stream() {
        const int before = int(host->get_connections().size());
        QTcpSocket* s = connect_stream();
        if (!run_until([&] { return host->get_connections().size() > before; }))
            return nullptr;
        return s;
    }

    QList<QByteArray> datagrams() {
        QList<QByteArray> out;
        while (apUdp->hasPendingDatagrams()) {
            QByteArray d(int(apUdp->pendingDatagramSize()), Qt::Uninitialized);
            apUdp->readDatagram(d.data(), d.size());
            out << d;
        }
        return out;
    }
    bool wait_datagrams(int n, QList<QByteArray>* out) {
        return run_until([&] {
            *out += datagrams();
            return out->size() >= n;
        });
    }

    QStringList texts(const QString& level) const { return world.log_texts(level); }
    QVariantMap task() const { return world.core()->get_task_properties(host->task_id()).toMap(); }

    tuvi_test::CoreFixture world;
    std::unique_ptr<QUdpSocket> apUdp;
    std::vector<std::unique_ptr<QTcpSocket>> streams;
    quib_host::QuibHostModule* host = nullptr;
    FakeQuib* quib_made = nullptr;
    QStringList instanced_dirs;
    bool fail_instancing = false;
};

} // namespace quib_test
