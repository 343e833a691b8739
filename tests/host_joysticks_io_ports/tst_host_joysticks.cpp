#include "host_joysticks_io_ports/host_joystick.h"
#include "host_joysticks_io_ports/host_joysticks_io_ports.h"
#include "host_joysticks_io_ports/joysticks_module.h"
#include "platform/end.h"
#include "platform/meta.h"
#include "support/core_fixture.h"

#include <QGuiApplication>
#include <QTest>
#include <SDL.h>
#include <csignal>

using namespace tuvi_test;
using host_joysticks_io_ports::HostJoystick;
using host_joysticks_io_ports::HostJoysticksIoPorts;

namespace {

// A controller made with SDL's virtual joysticks, as the module sees a real one.
class VirtualPad {
  public:
    explicit VirtualPad(const char* name, int axes = 6, int buttons = 15) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = Uint16(axes);
        desc.nbuttons = Uint16(buttons);
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) {
            mId = SDL_JoystickGetDeviceInstanceID(index);
            mJoystick = SDL_JoystickOpen(index);
        }
    }
    ~VirtualPad() { detach(); }
    bool ok() const { return mJoystick != nullptr; }
    void axis(int i, Sint16 v) { SDL_JoystickSetVirtualAxis(mJoystick, i, v); }
    void button(int i, bool down) { SDL_JoystickSetVirtualButton(mJoystick, i, down ? 1 : 0); }
    void detach() {
        if (!mJoystick)
            return;
        SDL_JoystickClose(mJoystick);
        mJoystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == mId)
                SDL_JoystickDetachVirtual(i);
    }

  private:
    SDL_Joystick* mJoystick = nullptr;
    SDL_JoystickID mId = -1;
};

struct World {
    World() { fx.clear_log(); }
    HostJoysticksIoPorts* spawn() {
        module = qobject_cast<HostJoysticksIoPorts*>(
            fx.core()->spawn_module(QStringLiteral("host_joysticks_io_ports")));
        return module;
    }
    data_router::OutputPort* out(const QString& path) const {
        return qobject_cast<data_router::OutputPort*>(fx.router()->get_output_port(path));
    }
    QStringList controllers() const {
        QObject* root = fx.router()->get_output_port(QStringLiteral("localhost/joysticks"));
        QStringList names;
        if (root)
            for (QObject* c : root->children())
                names << c->objectName();
        return names;
    }
    // Past the next look for connected controllers.
    void hotplug() { fx.engine().advance(HostJoysticksIoPorts::HOTPLUG_INTERVAL + 0.05); }

    CoreFixture fx{source_path(QStringLiteral("resources"))};
    HostJoysticksIoPorts* module = nullptr;
};

const QString PAD = QStringLiteral("localhost/joysticks/Pad_ left_right[0]");

} // namespace

class TstHostJoysticks : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void publishes_each_controller();
    void reads_only_when_asked_or_connected();
    void nameless_controller_publishes_nothing();
    void reconnect_gives_the_same_paths();
    void two_controllers_of_one_name();
    void controller_gone_mid_read();
    void names_make_one_path_level_data();
    void names_make_one_path_level();
};

void TstHostJoysticks::initTestCase() {
    host_joysticks_io_ports::register_scenes();
    {
        // SDL leaves the application's signals alone: Ctrl+C and SIGTERM still end
        // it (as in the application, where nothing else handles them).
        struct sigaction dfl = {}, term = {}, intr = {}, after = {};
        dfl.sa_handler = SIG_DFL;
        sigaction(SIGTERM, &dfl, &term);
        sigaction(SIGINT, &dfl, &intr);
        World w;
        QVERIFY(w.spawn());
        sigaction(SIGTERM, &term, &after);
        QCOMPARE(reinterpret_cast<void*>(after.sa_handler), reinterpret_cast<void*>(SIG_DFL));
        sigaction(SIGINT, &intr, &after);
        QCOMPARE(reinterpret_cast<void*>(after.sa_handler), reinterpret_cast<void*>(SIG_DFL));
    }
    // The test's own hold on SDL, for its virtual controllers.
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0, SDL_GetError());
}

void TstHostJoysticks::cleanupTestCase() {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void TstHostJoysticks::publishes_each_controller() {
    VirtualPad pad("Pad: left/right");
    QVERIFY(pad.ok());
    World w;
    QVERIFY(w.spawn());
    QCOMPARE(w.controllers(), QStringList{QStringLiteral("Pad_ left_right[0]")});
    QCOMPARE(w.module->joysticks().size(), 1);
    QCOMPARE(w.module->joysticks().first()->objectName(), QStringLiteral("joystick0"));
    for (int i = 1; i <= 8; ++i) {
        auto* p = w.out(PAD + QStringLiteral("/axis%1").arg(i));
        QVERIFY(p);
        QCOMPARE(platform::get_meta(p, QStringLiteral("port_type")).toInt(),
                 HostJoystick::PORT_TYPE_AXIS);
        QCOMPARE(platform::get_meta(p, QStringLiteral("axis_index")).toInt(), i - 1);
        QVERIFY(!platform::get_meta(p, QStringLiteral("icon32")).value<QImage>().isNull());
        QVERIFY(p->get_data().isNull());
    }
    for (int i = 1; i <= 16; ++i) {
        auto* p = w.out(PAD + QStringLiteral("/button%1").arg(i));
        QVERIFY(p);
        QCOMPARE(platform::get_meta(p, QStringLiteral("port_type")).toInt(),
                 HostJoystick::PORT_TYPE_BUTTON);
        QCOMPARE(platform::get_meta(p, QStringLiteral("button_index")).toInt(), i - 1);
    }
    QVERIFY(!w.out(PAD + QStringLiteral("/axis9")));
    QVERIFY(!w.out(PAD + QStringLiteral("/button17")));
    // Ending the module removes every port.
    platform::end(w.module);
    QVERIFY(w.controllers().isEmpty());
}

void TstHostJoysticks::reads_only_when_asked_or_connected() {
    VirtualPad pad("Pad: left/right");
    World w;
    QVERIFY(w.spawn());
    pad.axis(0, 16384);
    pad.button(2, true);
    // A reader gets the controller's state; axes it lacks read 0.
    QCOMPARE(w.out(PAD + QStringLiteral("/axis1"))->access_data().toDouble(), 16384 / 32767.0);
    QCOMPARE(w.out(PAD + QStringLiteral("/button3"))->access_data(), QVariant(true));
    QCOMPARE(w.out(PAD + QStringLiteral("/axis8"))->access_data(), QVariant(0.0));
    QCOMPARE(w.out(PAD + QStringLiteral("/button16"))->access_data(), QVariant(false));
    // Unread and unconnected ports are left alone.
    pad.axis(1, -32768);
    w.fx.engine().advance(0.5);
    QVERIFY(w.out(PAD + QStringLiteral("/axis2"))->get_data().isNull());

    auto* in = w.fx.router()->add_input_port(QStringLiteral("rec/axis2"));
    QVERIFY(w.fx.router()->add_connection(QVariant(PAD + QStringLiteral("/axis2")),
                                          QVariant(QStringLiteral("rec/axis2"))));
    auto* joystick = w.module->joysticks().first();
    QVERIFY(joystick->polling());
    w.fx.engine().step_frame();
    QCOMPARE(in->get_data(), QVariant(-1.0));
    pad.axis(1, 32767);
    w.fx.engine().step_frame();
    QCOMPARE(in->get_data(), QVariant(1.0));
    w.fx.router()->remove_connection(QVariant(PAD + QStringLiteral("/axis2")),
                                     QVariant(QStringLiteral("rec/axis2")));
    QVERIFY(!joystick->polling());
    pad.axis(1, 0);
    w.fx.engine().advance(0.5);
    QCOMPARE(w.out(PAD + QStringLiteral("/axis2"))->get_data(), QVariant(1.0));
}

void TstHostJoysticks::nameless_controller_publishes_nothing() {
    VirtualPad pad("");
    QVERIFY(pad.ok());
    World w;
    QVERIFY(w.spawn());
    QVERIFY(w.controllers().isEmpty());
    QVERIFY(w.module->joysticks().isEmpty());
    w.hotplug();
    QVERIFY(w.controllers().isEmpty());
    // A named one next to it gets the first device number.
    VirtualPad named("Named");
    w.hotplug();
    QCOMPARE(w.controllers(), QStringList{QStringLiteral("Named[0]")});
}

void TstHostJoysticks::reconnect_gives_the_same_paths() {
    World w;
    QVERIFY(w.spawn());
    QVERIFY(w.controllers().isEmpty());
    auto pad = std::make_unique<VirtualPad>("Pad: left/right");
    w.hotplug();
    QCOMPARE(w.controllers(), QStringList{QStringLiteral("Pad_ left_right[0]")});
    auto* in = w.fx.router()->add_input_port(QStringLiteral("rec/button1"));
    w.fx.router()->add_connection(QVariant(PAD + QStringLiteral("/button1")),
                                  QVariant(QStringLiteral("rec/button1")));
    pad.reset();
    w.hotplug();
    QVERIFY(w.controllers().isEmpty());
    QVERIFY(!w.fx.router()->has_connection(PAD + QStringLiteral("/button1"),
                                           QStringLiteral("rec/button1")));
    w.fx.engine().flush_end_of_frame();

    VirtualPad again("Pad: left/right");
    again.button(0, true);
    w.hotplug();
    QCOMPARE(w.controllers(), QStringList{QStringLiteral("Pad_ left_right[0]")});
    QCOMPARE(w.out(PAD + QStringLiteral("/button1"))->access_data(), QVariant(true));
    QVERIFY(!in->get_data().isValid());
}

void TstHostJoysticks::two_controllers_of_one_name() {
    VirtualPad a("Twin");
    VirtualPad b("Twin");
    World w;
    QVERIFY(w.spawn());
    QCOMPARE(w.controllers(), (QStringList{QStringLiteral("Twin[0]"), QStringLiteral("Twin[1]")}));
    b.button(4, true);
    QCOMPARE(w.out(QStringLiteral("localhost/joysticks/Twin[0]/button5"))->access_data(),
             QVariant(false));
    QCOMPARE(w.out(QStringLiteral("localhost/joysticks/Twin[1]/button5"))->access_data(),
             QVariant(true));
    // The first goes: the second keeps its number, a newcomer takes the free one.
    a.detach();
    w.hotplug();
    QCOMPARE(w.controllers(), QStringList{QStringLiteral("Twin[1]")});
    VirtualPad c("Twin");
    w.hotplug();
    QCOMPARE(w.controllers(), (QStringList{QStringLiteral("Twin[1]"), QStringLiteral("Twin[0]")}));
}

void TstHostJoysticks::controller_gone_mid_read() {
    auto pad = std::make_unique<VirtualPad>("Pad: left/right");
    World w;
    QVERIFY(w.spawn());
    pad->axis(0, 32767);
    auto* in = w.fx.router()->add_input_port(QStringLiteral("rec/axis1"));
    w.fx.router()->add_connection(QVariant(PAD + QStringLiteral("/axis1")),
                                  QVariant(QStringLiteral("rec/axis1")));
    w.fx.engine().step_frame();
    QCOMPARE(in->get_data(), QVariant(1.0));
    int changes = 0;
    connect(in, &data_router::InputPort::data_changed, this, [&changes] { ++changes; });
    // Gone between two looks for controllers: polling and reads put nothing.
    pad.reset();
    w.fx.engine().step_frame();
    QCOMPARE(w.out(PAD + QStringLiteral("/axis1"))->access_data(), QVariant(1.0));
    QCOMPARE(changes, 0);
    w.hotplug();
    QVERIFY(w.controllers().isEmpty());
    QVERIFY(w.fx.log().isEmpty());
}

// A controller's name is outside text: it never makes path levels of its own.
void TstHostJoysticks::names_make_one_path_level_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("plain") << QStringLiteral("Pad") << QStringLiteral("localhost/joysticks/Pad[0]");
    QTest::newRow("slash") << QStringLiteral("Pad/../x")
                           << QStringLiteral("localhost/joysticks/Pad_.._x[0]");
    QTest::newRow("leading slash") << QStringLiteral("/Pad")
                                   << QStringLiteral("localhost/joysticks/_Pad[0]");
}

void TstHostJoysticks::names_make_one_path_level() {
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    QCOMPARE(host_joysticks_io_ports::HostJoystick::port_prefix(name, 0), prefix);
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    TstHostJoysticks tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_host_joysticks.moc"
