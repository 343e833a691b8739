#include "connection_item.h"

#include "data_router/data_router.h"
#include "platform/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <tuple>

namespace io_ports_connector {

namespace {
constexpr int PORT_MARK_SIZE = 20;
constexpr int CONNECTION_MARK_SIZE = 32;
constexpr int SIDE_WIDTH = 36;

QLabel* make_mark(QWidget* holder, const QString& name, const QString& icon, int size,
                  const QString& tip) {
    auto* mark = new QLabel(holder);
    mark->setObjectName(name);
    mark->setFixedSize(size, size);
    mark->setPixmap(QPixmap::fromImage(
        platform::load_icon(QStringLiteral("io_ports_connector/icons/") + icon, size)));
    mark->setToolTip(tip);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->hide();
    return mark;
}

// A holder of stacked marks (one shown at a time).
QWidget* make_holder(QWidget* parent, const QString& name, int size) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(name);
    holder->setFixedSize(size, size);
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    return holder;
}

PathLabel* make_path_label(QWidget* parent, const QString& name) {
    auto* label = new PathLabel(parent);
    label->setObjectName(name);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Long paths are cut to the item's width instead of widening the list.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}
} // namespace

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {}

void PathLabel::set_path(const QString& path) {
    mPath = path;
    setText(path);
    setToolTip(path);
    elide();
}

void PathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void PathLabel::elide() {
    mShown = fontMetrics().elidedText(mPath, Qt::ElideMiddle, std::max(0, contentsRect().width()));
    update();
}

void PathLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, mShown);
}

ConnectionItem::ConnectionItem(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("connection_item"));
    setCheckable(true);
    setFixedHeight(HEIGHT);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* connection_icon =
        make_holder(this, QStringLiteral("connection_icon"), CONNECTION_MARK_SIZE);
    mActive =
        make_mark(connection_icon, QStringLiteral("active"),
                  QStringLiteral("connection_active.svg"), CONNECTION_MARK_SIZE, tr("Connected"));
    mInactive = make_mark(connection_icon, QStringLiteral("inactive"),
                          QStringLiteral("connection_inactive.svg"), CONNECTION_MARK_SIZE,
                          tr("Not connected"));
    mDisabledMark =
        make_mark(connection_icon, QStringLiteral("disabled"),
                  QStringLiteral("connection_disabled.svg"), CONNECTION_MARK_SIZE, tr("Disabled"));

    auto* output_icon = make_holder(this, QStringLiteral("output_port_icon"), PORT_MARK_SIZE);
    mOutputMissing =
        make_mark(output_icon, QStringLiteral("missing"), QStringLiteral("port_missing.svg"),
                  PORT_MARK_SIZE, tr("Output port missing"));
    mOutputExisting =
        make_mark(output_icon, QStringLiteral("existing"), QStringLiteral("port_existing.svg"),
                  PORT_MARK_SIZE, tr("Output port exists"));
    auto* input_icon = make_holder(this, QStringLiteral("input_port_icon"), PORT_MARK_SIZE);
    mInputMissing =
        make_mark(input_icon, QStringLiteral("missing"), QStringLiteral("port_missing.svg"),
                  PORT_MARK_SIZE, tr("Input port missing"));
    mInputExisting =
        make_mark(input_icon, QStringLiteral("existing"), QStringLiteral("port_existing.svg"),
                  PORT_MARK_SIZE, tr("Input port exists"));
    mOutputLabel = make_path_label(this, QStringLiteral("output_port_path_label"));
    mInputLabel = make_path_label(this, QStringLiteral("input_port_path_label"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(10);
    row->addWidget(connection_icon, 0, Qt::AlignVCenter);
    auto* paths = new QVBoxLayout;
    paths->setSpacing(2);
    const std::tuple<QString, QWidget*, QLabel*> lines[] = {{tr("from"), output_icon, mOutputLabel},
                                                            {tr("to"), input_icon, mInputLabel}};
    for (const auto& [word, icon, label] : lines) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* side = new QLabel(word, this);
        side->setObjectName(QStringLiteral("side_label"));
        side->setFixedWidth(SIDE_WIDTH);
        side->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(side);
        line->addWidget(icon);
        line->addWidget(label, 1);
        paths->addLayout(line);
    }
    row->addLayout(paths, 1);
}

QString ConnectionItem::make_key(const QString& output_path, const QString& input_path) {
    return output_path + QStringLiteral("->") + input_path;
}

void ConnectionItem::initialize(const QString& output_path, const QString& input_path,
                                bool disabled) {
    mOutputPath = output_path;
    mInputPath = input_path;
    mDisabled = disabled;
    mOutputLabel->set_path(output_path);
    mInputLabel->set_path(input_path);
    update_markings();
}

void ConnectionItem::activate_connection() {
    if (mDisabled)
        return;
    if (auto* r = data_router::router())
        r->add_connection(QVariant(mOutputPath), QVariant(mInputPath));
    update_markings();
}

void ConnectionItem::deactivate_connection() {
    if (auto* r = data_router::router())
        r->remove_connection(QVariant(mOutputPath), QVariant(mInputPath));
    update_markings();
}

void ConnectionItem::toggle_connection_disabled() {
    mDisabled = !mDisabled;
    if (mDisabled)
        deactivate_connection();
    else
        activate_connection();
}

void ConnectionItem::update_markings() {
    auto* r = data_router::router();
    const bool output_exists = r && r->has_output_port(mOutputPath);
    const bool input_exists = r && r->has_input_port(mInputPath);
    mOutputExisting->setVisible(output_exists);
    mOutputMissing->setVisible(!output_exists);
    mInputExisting->setVisible(input_exists);
    mInputMissing->setVisible(!input_exists);
    const bool active = !mDisabled && r && r->has_connection(mOutputPath, mInputPath);
    mDisabledMark->setVisible(mDisabled);
    mActive->setVisible(!mDisabled && active);
    mInactive->setVisible(!mDisabled && !active);
}

} // namespace io_ports_connector
