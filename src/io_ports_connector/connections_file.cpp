#include "connections_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace io_ports_connector {

namespace {
// Cut points tried when salvaging a damaged file, from the damage backwards.
constexpr int MAX_SALVAGE_CUTS = 8;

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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parse_connections(f.readAll());
}

bool save_connections_file(const QString& path, const QList<SavedConnection>& connections,
                           QString* error) {
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder ") + folder;
        return false;
    }
    QSaveFile f(path);
    const QByteArray text = serialize_connections(connections);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}

} // namespace io_ports_connector
