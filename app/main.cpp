// tuvi: a touch-first remote-control desktop.
#include "data_router/data_router.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/paths.h"
#include "platform/resource_tree.h"
#include "platform/scene_registry.h"
#include "quit_signals.h"
#include "register_all.h"
#include "tuvi/startup.h"
#include "tuvi/tuvi.h"
#include "tuvi/wm/window_manager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool wants_no_window(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        for (const char* flag : {"--help", "-h", "--version", "-v", "--list-modules"})
            if (std::strcmp(argv[i], flag) == 0)
                return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Commands that only print need no display.
    if (wants_no_window(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tuvi"));
    QApplication::setApplicationVersion(QStringLiteral(TUVI_VERSION));
    // The desktop entry's name: Wayland shells find the window's icon and entry by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tuvi.tuvi"));

    QCommandLineParser parser;
    // Saved state and temporary files go below the user data folder, nowhere else.
    parser.setApplicationDescription(
        QStringLiteral("Touch-first remote-control desktop.\n"
                       "User data (etc/ saved state, tmp/ temporary files): %1")
            .arg(platform::default_user_data_dir()));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption data_dir(
        {QStringLiteral("data-dir")},
        QStringLiteral("Keep user data in DIR instead of the application data folder."),
        QStringLiteral("DIR"));
    QCommandLineOption list_modules({QStringLiteral("list-modules")},
                                    QStringLiteral("Print the modules found and exit."));
    parser.addOption(data_dir);
    parser.addOption(list_modules);
    parser.addPositionalArgument(QStringLiteral("url"),
                                 QStringLiteral("URLs to open after start-up."),
                                 QStringLiteral("[URL...]"));
    parser.process(app);

    if (parser.isSet(data_dir))
        platform::set_user_data_dir(parser.value(data_dir));
    platform::ResourceTree::set_root(QStringLiteral(":/"));
    tuvi_app::register_all_scenes();

    platform::Engine engine;
    QObject root;
    root.setObjectName(QStringLiteral("root"));
    // The three globals, in order: rlib is stateless; then the router, then the core.
    auto* router = new data_router::DataRouter(&root);
    auto* core = new tuvi::Tuvi(&root);
    (void)router;

    if (parser.isSet(list_modules)) {
        // A module whose scene this build does not register is marked, and the
        // command fails, so a module left out of the build shows at once.
        const QVariantMap info = core->get_module_info();
        int missing = 0;
        for (auto it = info.constBegin(); it != info.constEnd(); ++it) {
            const QVariantMap m = it.value().toMap();
            const QString path = m.value(QStringLiteral("path")).toString();
            const bool known = platform::SceneRegistry::has(path);
            missing += known ? 0 : 1;
            std::printf("%s\t%s\t%s%s\n", qPrintable(m.value(QStringLiteral("name")).toString()),
                        qPrintable(path), qPrintable(m.value(QStringLiteral("desc")).toString()),
                        known ? "" : "\t(no scene in this build)");
        }
        return missing == 0 ? 0 : 1;
    }

    QDir().mkpath(platform::user_data_dir());

    QWidget* view = tuvi_app::make_top_level_view();
    view->show();
    core->start(view);

    if (QObject* startup = platform::SceneRegistry::instance(QStringLiteral("tuvi/startup"))) {
        startup->setParent(&root);
        platform::make_ready(startup);
    }
    for (const QString& line : tuvi::open_command_line_urls(core, parser.positionalArguments()))
        std::fprintf(stderr, "%s\n", qPrintable(line));

    // A signal quits as the window's close request does: every module saves first.
    tuvi_app::QuitSignals quit_signals([core](int signal) {
        std::fprintf(stderr, "tuvi: %s, quitting\n", tuvi_app::QuitSignals::name(signal));
        if (auto* wm = qobject_cast<tuvi::WindowManager*>(core->gui())) {
            wm->quit_request();
            return;
        }
        core->prepare_quit();
        QCoreApplication::quit();
    });
    if (!quit_signals.installed())
        std::fprintf(stderr, "tuvi: no quit on SIGTERM, SIGINT or SIGHUP (%s)\n",
                     std::strerror(errno));

    const int rc = app.exec();
    // The core goes first, so modules remove their ports from a live router.
    delete core;
    delete view;
    return rc;
}
