#include "connections_file.h"

#include "platform/saved_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace io_ports_connector {

namespace {
// Cut points tried when salvaging a damaged file, from the damage backwards.
constexpr int MAX_SALVAGE_CUTS = 8;
// Far beyond any real list of connections.
constexpr qint64 MAX_FILE_SIZE = 4 * 1024 * 1024;

// The file is read as bytes and parsed here, leniently; a damaged one is copied
// aside and left in place (it is only rewritten by a save).
platform::SavedState::Options file_options() {
    platform::SavedState::Options o;
    o.max_size = MAX_FILE_SIZE;
    o.aside = platform::SavedState::Aside::Copy;
    return o;
}

const QString OUTPUT = QStringLiteral("output");
const QString INPUT = QStringLiteral("input");
const QString DISABLED = QStringLiteral("disabled");
const QString VERSION = QStringLiteral("version");
const QString CONNECTIONS = QStringLiteral("connections");

// A document of version 0, read into `out`.
bool read_document(const QJsonDocument& doc, LoadResult& out) {
    if (!doc.isObject())
        return false;
    const QJsonObject top = doc.object();
    const QJsonValue version = top.value(VERSION);
    if (!version.isDouble() || version.toDouble() != 0.0)
        return false;
    out.connections.clear();
    out.skipped = 0;
    const QJsonArray list = top.value(CONNECTIONS).toArray();
    for (const QJsonValue& v : list) {
        const QJsonObject c = v.toObject();
        const QJsonValue output = c.value(OUTPUT);
        const QJsonValue input = c.value(INPUT);
        const QJsonValue disabled = c.value(DISABLED);
        const bool usable = v.isObject() && output.isString() && !output.toString().isEmpty() &&
                            input.isString() && !input.toString().isEmpty() &&
                            (disabled.isUndefined() || disabled.isBool());
        if (!usable) {
            ++out.skipped;
            continue;
        }
        out.connections.append({output.toString(), input.toString(), disabled.toBool(false)});
    }
    return true;
}

// The longest whole prefix of a damaged file: cut after a closing brace before
// the damage and close the list and the object there.
bool salvage(const QByteArray& text, qsizetype damage, LoadResult& out) {
    qsizetype from = std::min(damage, text.size() - 1);
    for (int cuts = 0; cuts < MAX_SALVAGE_CUTS && from >= 0; ++cuts) {
        const qsizetype brace = text.lastIndexOf('}', from);
        if (brace < 0)
            return false;
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.left(brace + 1) + "]}", &err);
        if (err.error == QJsonParseError::NoError && read_document(doc, out))
            return true;
        from = brace - 1;
    }
    return false;
}
} // namespace

LoadResult parse_connections(const QByteArray& text) {
    LoadResult out;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error == QJsonParseError::NoError) {
        if (read_document(doc, out))
            out.status = LoadResult::Status::Loaded;
        return out;
    }
    if (salvage(text, err.offset, out)) {
        out.status = LoadResult::Status::Damaged;
        out.problem =
            err.errorString() + QStringLiteral(" at offset ") + QString::number(err.offset);
    }
    return out;
}

QByteArray serialize_connections(const QList<SavedConnection>& connections) {
    QByteArray text = "{\"version\":0,\"connections\":[";
    for (qsizetype i = 0; i < connections.size(); ++i) {
        const SavedConnection& c = connections[i];
        if (i > 0)
            text += ',';
        const QJsonObject o{{OUTPUT, c.output}, {INPUT, c.input}, {DISABLED, c.disabled}};
        text += QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    text += "]}";
    return text;
}

LoadResult load_connections_file(const QString& path) {
    const platform::SavedState state(path, file_options());
    platform::SavedState::Result r = state.read();
    if (r.status == platform::SavedState::Status::Missing)
        return {};
    if (!r.loaded()) {
        if (r.status == platform::SavedState::Status::TooLarge)
            state.keep_aside(r);
        LoadResult out;
        out.problem = r.error;
        out.kept_as = r.kept_as;
        return out;
    }
    LoadResult out = parse_connections(r.bytes);
    if (out.status == LoadResult::Status::Loaded)
        return out;
    if (out.status == LoadResult::Status::NotLoaded) {
        // Why, in the words every saved file uses; a file of another version is no damage.
        r = platform::SavedState::parse(r.bytes, state.options());
        out.problem = r.error;
        if (r.status != platform::SavedState::Status::Broken)
            return out;
    }
    state.keep_aside(r);
    out.kept_as = r.kept_as;
    return out;
}

bool save_connections_file(const QString& path, const QList<SavedConnection>& connections,
                           QString* error) {
    return platform::SavedState(path, file_options())
        .save_bytes(serialize_connections(connections), error);
}

} // namespace io_ports_connector
