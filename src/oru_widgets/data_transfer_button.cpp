#include "data_transfer_button.h"

#include "data_router/data_router.h"
#include "platform/node.h"
#include "tuvi/lib/node_selector.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QVBoxLayout>

namespace oru_widgets {

QString sent_text(const QVariant& value) {
    constexpr int MAX_CHARS = 24;
    if (value.isNull())
        return QStringLiteral("Sent: nothing");
    if (value.metaType() == QMetaType::fromType<QImage>()) {
        const QImage image = value.value<QImage>();
        return QStringLiteral("Sent: an image %1×%2").arg(image.width()).arg(image.height());
    }
    if (value.canConvert<QString>() && value.metaType() != QMetaType::fromType<QVariantMap>() &&
        value.metaType() != QMetaType::fromType<QVariantList>()) {
        QString text = value.toString().simplified();
        if (text.size() > MAX_CHARS)
            text = text.left(MAX_CHARS - 1) + QChar(0x2026);
        return QStringLiteral("Sent: ") + text;
    }
    return QStringLiteral("Sent: a ") + QString::fromLatin1(value.typeName());
}

void TransferMainGui::show_outcome(const QString& text) {
    mToggle->setText(QStringLiteral("Transfer\n") + text);
}

TransferMainGui::TransferMainGui(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("main_gui"));
    mToggle = new QPushButton(QStringLiteral("Transfer"), this);
    mToggle->setObjectName(QStringLiteral("toggle_button"));
    mToggle->setCheckable(true);
    mToggle->setAttribute(Qt::WA_TransparentForMouseEvents);
    mInvisible = new QPushButton(this);
    mInvisible->setObjectName(QStringLiteral("invisible_button"));
    mInvisible->setFlat(true);
    mInvisible->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    connect(mInvisible, &QPushButton::pressed, this, [this] { set_pressed(true); });
    connect(mInvisible, &QPushButton::released, this, [this] { set_pressed(false); });
}

void TransferMainGui::resizeEvent(QResizeEvent*) {
    mToggle->setGeometry(rect().adjusted(6, 6, -6, -6));
    mInvisible->setGeometry(rect());
}

void TransferMainGui::set_pressed(bool pressed) {
    const bool was = mToggle->isChecked();
    mToggle->setChecked(pressed);
    if (pressed && !was)
        if (auto* button = qobject_cast<DataTransferButton*>(tuvi::widget_root_of(this)))
            button->transfer();
}

TransferConfigGui::TransferConfigGui(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("config_gui"));
    resize(480, 480);
    auto* layout = new QVBoxLayout(this);
    mOutputButton = new QPushButton(DataTransferButton::NO_OUTPUT, this);
    mOutputButton->setObjectName(QStringLiteral("output_port_button"));
    mInputButton = new QPushButton(DataTransferButton::NO_INPUT, this);
    mInputButton->setObjectName(QStringLiteral("input_port_button"));
    mTransfer = new QPushButton(QStringLiteral("Transfer now"), this);
    mTransfer->setObjectName(QStringLiteral("transfer_button"));
    mOutputSelector = new tuvi::NodeSelector(this);
    mOutputSelector->setObjectName(QStringLiteral("output_port_selector"));
    mInputSelector = new tuvi::NodeSelector(this);
    mInputSelector->setObjectName(QStringLiteral("input_port_selector"));
    for (QWidget* w : {static_cast<QWidget*>(mOutputButton), static_cast<QWidget*>(mInputButton),
                       static_cast<QWidget*>(mTransfer), static_cast<QWidget*>(mOutputSelector),
                       static_cast<QWidget*>(mInputSelector)})
        layout->addWidget(w);
    layout->addStretch();
    hide_selectors();
    connect(mOutputButton, &QPushButton::clicked, this, [this] {
        ready_selectors();
        mInputSelector->hide();
        mOutputSelector->show();
    });
    connect(mInputButton, &QPushButton::clicked, this, [this] {
        ready_selectors();
        mOutputSelector->hide();
        mInputSelector->show();
    });
    connect(mTransfer, &QPushButton::clicked, this, [this] {
        if (auto* button = qobject_cast<DataTransferButton*>(tuvi::widget_root_of(this)))
            button->transfer();
    });
    auto chosen = [this](QPushButton* target) {
        return [this, target](QObject* node) {
            QString path;
            if (auto* in = qobject_cast<data_router::InputPort*>(node))
                path = in->get_port_path();
            else if (auto* out = qobject_cast<data_router::OutputPort*>(node))
                path = out->get_port_path();
            else
                return;
            target->setText(path);
            hide_selectors();
        };
    };
    connect(mOutputSelector, &tuvi::NodeSelector::node_selected, this, chosen(mOutputButton));
    connect(mInputSelector, &tuvi::NodeSelector::node_selected, this, chosen(mInputButton));
    connect(mOutputSelector, &tuvi::NodeSelector::canceled, this,
            &TransferConfigGui::hide_selectors);
    connect(mInputSelector, &tuvi::NodeSelector::canceled, this,
            &TransferConfigGui::hide_selectors);
}

void TransferConfigGui::start() {
    if (auto* r = data_router::router()) {
        mOutputSelector->set_root(r->output_root());
        mInputSelector->set_root(r->input_root());
    }
}

void TransferConfigGui::ready_selectors() {
    if (mSelectorsReady)
        return;
    mSelectorsReady = true;
    platform::make_ready(mOutputSelector);
    platform::make_ready(mInputSelector);
}

void TransferConfigGui::hide_selectors() {
    mOutputSelector->hide();
    mInputSelector->hide();
}

DataTransferButton::DataTransferButton() {
    setObjectName(QStringLiteral("data_transfer_button"));
    resize(160, 120);
    mMainCanvas = new QWidget(this);
    mMainCanvas->setObjectName(QStringLiteral("main_canvas"));
    mMainGui = new TransferMainGui(mMainCanvas);
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("config_canvas"));
    holder->setGeometry(0, 0, 480, 480);
    holder->hide();
    mConfigGui = new TransferConfigGui(holder);
    mConfigGui->start();
}

DataTransferButton::~DataTransferButton() = default;

void DataTransferButton::resizeEvent(QResizeEvent*) {
    mMainCanvas->setGeometry(rect());
    mMainGui->setGeometry(mMainCanvas->rect());
}

void DataTransferButton::ready() {
    if (mStarted)
        return;
    mStarted = true;
    // The button reads the grid's name of the prefix; on a panel it has no port.
    const QString prefix = tuvi::widget_ports_prefix(this, tuvi::widget_meta::GRID_PREFIX);
    if (prefix.isNull() || !data_router::router())
        return;
    mPressed = data_router::PortHandle::input(prefix + QStringLiteral("/pressed"));
    if (auto* in = mPressed.input_port())
        connect(in, &data_router::InputPort::data_changed, this,
                [this](const QVariant&, const QVariant& v) {
                    if (!v.isNull())
                        mMainGui->set_pressed(v.toBool());
                });
}

void DataTransferButton::ending() {
    mPressed.reset();
}

void DataTransferButton::transfer() {
    auto* r = data_router::router();
    if (!r)
        return;
    auto* out = qobject_cast<data_router::OutputPort*>(
        r->get_output_port(mConfigGui->output_port_button()->text()));
    auto* in = qobject_cast<data_router::InputPort*>(
        r->get_input_port(mConfigGui->input_port_button()->text()));
    if (!out || !in) {
        mMainGui->show_outcome(QStringLiteral("Choose both ports"));
        return;
    }
    const QVariant value = out->access_data();
    in->put_data(value);
    mMainGui->show_outcome(sent_text(value));
}

QVariant DataTransferButton::create_widget_config_string() {
    const QJsonObject o{
        {QStringLiteral("output_port_path"), mConfigGui->output_port_button()->text()},
        {QStringLiteral("input_port_path"), mConfigGui->input_port_button()->text()}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool DataTransferButton::load_widget_config_string(const QVariant& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    mConfigGui->output_port_button()->setText(
        o.value(QStringLiteral("output_port_path")).toString(NO_OUTPUT));
    mConfigGui->input_port_button()->setText(
        o.value(QStringLiteral("input_port_path")).toString(NO_INPUT));
    return true;
}

} // namespace oru_widgets
