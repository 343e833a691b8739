#include "osc_targets.h"

#include "platform/paths.h"
#include "platform/saved_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace osc_io_ports::saved_targets {

namespace {
constexpr qint64 MAX_FILE_SIZE = 256 * 1024;
const QString KEY_VERSION = QStringLiteral("version");
const QString KEY_TARGETS = QStringLiteral("targets");
const QString KEY_HOST = QStringLiteral("host");
const QString KEY_PORT = QStringLiteral("port");
const QString KEY_LISTEN = QStringLiteral("listen");

QString file_path() {
    return platform::user_data_dir() + FILE_PATH;
}

platform::SavedState file() {
    platform::SavedState::Options o;
    o.max_size = MAX_FILE_SIZE;
    o.aside = platform::SavedState::Aside::Move;
    return platform::SavedState(file_path(), o);
}

bool valid_port(const QJsonValue& v, int low) {
    return v.isDouble() && v.toDouble() == v.toInt() && v.toInt() >= low && v.toInt() <= 65535;
}

// The targets of a loaded object, or false with `why`.
bool read_targets(const QJsonObject& top, QList<OscTarget>* out, QString* why) {
    if (!top.value(KEY_TARGETS).isArray()) {
        *why = QStringLiteral("\"targets\" is not a list");
        return false;
    }
    for (const QJsonValue& v : top.value(KEY_TARGETS).toArray()) {
        const QJsonObject o = v.toObject();
        if (!v.isObject() || !o.value(KEY_HOST).isString() ||
            o.value(KEY_HOST).toString().isEmpty() || !valid_port(o.value(KEY_PORT), 1) ||
            !valid_port(o.value(KEY_LISTEN), 0)) {
            *why = QStringLiteral("a target is not a host, a port and a listening port");
            return false;
        }
        const OscTarget t{o.value(KEY_HOST).toString(), o.value(KEY_PORT).toInt(),
                          o.value(KEY_LISTEN).toInt()};
        if (std::none_of(out->begin(), out->end(),
                         [&](const OscTarget& k) { return k.same_peer(t); }))
            out->append(t);
    }
    return true;
}

bool save(const QList<OscTarget>& targets, QString* problem) {
    QJsonArray list;
    for (const OscTarget& t : targets)
        list.append(
            QJsonObject{{KEY_HOST, t.host}, {KEY_PORT, t.port}, {KEY_LISTEN, t.listen_port}});
    const QJsonObject top{{KEY_VERSION, 0}, {KEY_TARGETS, list}};
    QString error;
    if (file().save(top, QJsonDocument::Indented, &error))
        return true;
    if (problem)
        *problem = file_path() + QStringLiteral(" (") + error + QLatin1Char(')');
    return false;
}
// The targets, and whether a save may replace the file (not one of another version).
QList<OscTarget> load_file(QString* problem, bool* may_replace) {
    if (problem)
        problem->clear();
    const platform::SavedState state = file();
    platform::SavedState::Result r = state.load();
    if (r.loaded()) {
        QList<OscTarget> targets;
        QString why;
        if (read_targets(r.object, &targets, &why))
            return targets;
        r = state.reject(r, why);
    }
    *may_replace = r.status != platform::SavedState::Status::WrongVersion;
    if (problem && r.status != platform::SavedState::Status::Missing)
        *problem = r.describe(file_path());
    return {};
}
} // namespace

QList<OscTarget> load(QString* problem) {
    bool may_replace = true;
    return load_file(problem, &may_replace);
}

bool keep(const OscTarget& target, const OscTarget& before, QString* problem) {
    bool may_replace = true;
    QList<OscTarget> targets = load_file(problem, &may_replace);
    if (!may_replace)
        return false;
    qsizetype at = targets.size();
    for (qsizetype i = targets.size() - 1; i >= 0; --i) {
        if (targets[i].same_peer(target) ||
            (!before.host.isEmpty() && targets[i].same_peer(before))) {
            targets.removeAt(i);
            at = i;
        }
    }
    targets.insert(at, target);
    return save(targets, problem);
}

bool forget(const OscTarget& target, QString* problem) {
    bool may_replace = true;
    QList<OscTarget> targets = load_file(problem, &may_replace);
    if (!may_replace)
        return false;
    const auto removed = targets.removeIf([&](const OscTarget& t) { return t.same_peer(target); });
    return removed == 0 || save(targets, problem);
}

} // namespace osc_io_ports::saved_targets
