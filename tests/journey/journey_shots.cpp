// Not a test: takes screenshots of the screens a person meets first, at the sizes
// given (default 480x800, 800x480 and 1280x800), into the folder given, for a
// person to look at. Run it inside a private network namespace, as the journeys.
#include "journey_harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

using namespace journey;

namespace {

struct Shots {
    Xvfb& screen;
    QString dir;
    QString size;
    void take(App& app, const QString& name) {
        QThread::msleep(600);
        const QString path =
            QDir(dir).filePath(size + QLatin1Char('_') + name + QStringLiteral(".png"));
        const bool ok = screen.screenshot().save(path);
        std::printf("%s %s\n%s\n", ok ? "saved" : "FAILED", qPrintable(path),
                    qPrintable(describe(app.state())));
    }
};

void run(const QSize& size, const QString& dir) {
    Xvfb screen;
    if (!screen.start(size)) {
        std::printf("no Xvfb\n");
        return;
    }
    QTemporaryDir data;
    App app(screen, data.path());
    if (!app.start()) {
        std::printf("no start: %s\n", qPrintable(app.output()));
        return;
    }
    Shots s{screen, dir, QStringLiteral("%1x%2").arg(size.width()).arg(size.height())};
    app.wait_active(QStringLiteral("Remote Connector"));
    s.take(app, QStringLiteral("01_found_scanning"));
    app.wait_state(
        [](const State& st) {
            return !find_control(st, {QStringLiteral("Nothing found")}).isEmpty();
        },
        20000);
    s.take(app, QStringLiteral("02_found_nothing"));
    app.tap_text({QStringLiteral("Open connection")}, 5000, QStringLiteral("QPushButton"));
    s.take(app, QStringLiteral("03_open_connection"));
    app.tap_text({QStringLiteral("Cancel")}, 5000, QStringLiteral("QPushButton"));
    app.tap_task(QStringLiteral("Widget Panels"));
    app.wait_active(QStringLiteral("Widget Panels"));
    app.tap_text({QStringLiteral("New")}, 5000, QStringLiteral("QPushButton"));
    app.wait_active(QStringLiteral("Widget Panel 1"));
    s.take(app, QStringLiteral("04_panel_empty"));
    app.tap_text({QStringLiteral("Add")}, 5000, QStringLiteral("QPushButton"));
    s.take(app, QStringLiteral("05_add_list"));
    app.tap_text({QStringLiteral("Stick")}, 5000);
    app.tap_text({QStringLiteral("Add")}, 5000, QStringLiteral("QPushButton"));
    app.tap_text({QStringLiteral("Image Viewer")}, 5000);
    app.tap_text({QStringLiteral("Add")}, 5000, QStringLiteral("QPushButton"));
    app.tap_text({QStringLiteral("Port")}, 5000);
    s.take(app, QStringLiteral("06_panel_three_widgets"));
    app.tap_text({QStringLiteral("Edit")}, 5000, QStringLiteral("QPushButton"));
    s.take(app, QStringLiteral("07_edit_mode"));
    // The first widget went into the middle of the view: a tap there selects it.
    const State st = app.state();
    const QRect view =
        rect_of(QJsonObject{{QStringLiteral("rect"), st.value(QLatin1String("window"))}});
    app.click(view.center());
    s.take(app, QStringLiteral("08_selected"));
    app.tap_text({QStringLiteral("Setup")}, 5000, QStringLiteral("QPushButton"));
    s.take(app, QStringLiteral("09_settings"));
    app.key({QStringLiteral("Escape")});
    app.tap_task(QStringLiteral("Widget Panel 1"));
    app.tap_text({QStringLiteral("Edit")}, 5000, QStringLiteral("QPushButton"));
    app.tap_text({QStringLiteral("+In")}, 5000, QStringLiteral("QPushButton"));
    s.take(app, QStringLiteral("10_port_picker"));
    app.tap_text({QStringLiteral("tuvi >")}, 5000, QStringLiteral("QLabel"));
    app.tap_text({QStringLiteral("widget_panel")}, 5000, QStringLiteral("QLabel"));
    app.tap_text({QStringLiteral("Stick")}, 5000, QStringLiteral("QLabel"));
    s.take(app, QStringLiteral("11_port_picker_deep"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString dir = args.value(1, QStringLiteral("/tmp/shots"));
    QDir().mkpath(dir);
    QList<QSize> sizes;
    for (const QString& a : args.mid(2)) {
        const QStringList wh = a.split(QLatin1Char('x'));
        if (wh.size() == 2)
            sizes << QSize(wh[0].toInt(), wh[1].toInt());
    }
    if (sizes.isEmpty())
        sizes = {{480, 800}, {800, 480}, {1280, 800}};
    for (const QSize& size : sizes)
        run(size, dir);
    return 0;
}
