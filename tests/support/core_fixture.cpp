#include "core_fixture.h"

#include "platform/paths.h"
#include "platform/resource_tree.h"
#include "rlib/rlib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tuvi_test {

CoreFixture::CoreFixture(const QString& resource_root, bool start) {
    platform::set_user_data_dir(mData.path());
    platform::ResourceTree::set_root(resource_root.isEmpty() ? mResources.path() : resource_root);
    mEngine = std::make_unique<platform::Engine>(platform::Engine::ClockKind::Test);
    mRoot = std::make_unique<QObject>();
    mRoot->setObjectName(QStringLiteral("root"));
    mRouter = new data_router::DataRouter(mRoot.get());
    mCore = new tuvi::Tuvi(mRoot.get());
    QObject::connect(mCore, &tuvi::Tuvi::new_log_entry3,
                     [this](QObject* src, const QString& level, const QVariant& content) {
                         mLog.append({src, level, content});
                     });
    if (start)
        mCore->start(nullptr);
}

CoreFixture::~CoreFixture() {
    delete mCore;
    mRoot.reset();
    mEngine->flush_end_of_frame();
    mEngine.reset();
}

QStringList CoreFixture::log_texts(const QString& level) const {
    QStringList out;
    for (const LogEntry& e : mLog)
        if (e.level == level)
            out << rlib::to_text(e.content);
    return out;
}

void CoreFixture::write_file(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

QString source_path(const QString& relative) {
    return qEnvironmentVariable("TUVI_TEST_SOURCE_DIR") + QLatin1Char('/') + relative;
}

} // namespace tuvi_test
