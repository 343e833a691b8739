#include "io_port_config_gui.h"

#include "data_router/data_router.h"
#include "io_port_widget.h"
#include "platform/end.h"
#include "platform/node.h"
#include "tuvi/lib/node_selector.h"
#include "tuvi/lib/widget_contract.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace oru_widgets {

IoPortConfigGui::IoPortConfigGui(QWidget* parent) : QWidget(parent) {
    resize(480, 400);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    mPortIcon = new QLabel(this);
    mPortIcon->setObjectName(QStringLiteral("port_icon"));
    mPortIcon->setFixedSize(48, 48);
    mTypeInput = new QLabel(QStringLiteral("Input port"), this);
    mTypeInput->setObjectName(QStringLiteral("port_type_input"));
    mTypeOutput = new QLabel(QStringLiteral("Output port"), this);
    mTypeOutput->setObjectName(QStringLiteral("port_type_output"));
    mTypeInput->hide();
    mTypeOutput->hide();
    row->addWidget(mPortIcon);
    row->addWidget(mTypeInput);
    row->addWidget(mTypeOutput);
    row->addStretch();
    layout->addLayout(row);
    mPathLabel = new QLabel(QStringLiteral("No port chosen"), this);
    mPathLabel->setObjectName(QStringLiteral("port_path_label"));
    mPathLabel->setWordWrap(true);
    layout->addWidget(mPathLabel);
    mOutputButton = new QPushButton(QStringLiteral("Choose output port"), this);
    mOutputButton->setObjectName(QStringLiteral("output_port_selector_button"));
    mInputButton = new QPushButton(QStringLiteral("Choose input port"), this);
    mInputButton->setObjectName(QStringLiteral("input_port_selector_button"));
    layout->addWidget(mOutputButton);
    layout->addWidget(mInputButton);
    layout->addStretch();
    connect(mOutputButton, &QPushButton::clicked, this, [this] { show_selector(true); });
    connect(mInputButton, &QPushButton::clicked, this, [this] { show_selector(false); });
}

void IoPortConfigGui::show_selector(bool output) {
    close_selector();
    auto* r = data_router::router();
    if (!r)
        return;
    auto* selector = new tuvi::NodeSelector(this);
    // Opaque over what it covers (the theme's background).
    selector->setAttribute(Qt::WA_StyledBackground, true);
    selector->set_root(output ? r->output_root() : r->input_root());
    selector->setGeometry(rect());
    connect(selector, &tuvi::NodeSelector::canceled, this, &IoPortConfigGui::close_selector);
    connect(selector, &tuvi::NodeSelector::node_selected, this, &IoPortConfigGui::choose);
    mSelector = selector;
    platform::make_ready(selector);
    selector->show();
    selector->raise();
}

void IoPortConfigGui::close_selector() {
    if (mSelector) {
        // Hidden while still in its window, which then lets go of its controls
        // (it is closed from inside one of them).
        if (QWidget* focus = window()->focusWidget(); focus && mSelector->isAncestorOf(focus))
            focus->clearFocus();
        mSelector->hide();
        platform::end(mSelector);
    }
    mSelector = nullptr;
}

void IoPortConfigGui::choose(QObject* node) {
    int type = -1;
    QString path;
    if (auto* in = qobject_cast<data_router::InputPort*>(node)) {
        type = in->get_port_type();
        path = in->get_port_path();
    } else if (auto* out = qobject_cast<data_router::OutputPort*>(node)) {
        type = out->get_port_type();
        path = out->get_port_path();
    } else {
        return;
    }
    close_selector();
    // The router keeps images, not their paths: the widget takes the port's image.
    configure(type, path, QString());
}

void IoPortConfigGui::configure(int port_type, const QString& port_path, const QString& icon_path) {
    const bool input = port_type == data_router::PORT_TYPE_INPUT;
    mTypeInput->setVisible(input);
    mTypeOutput->setVisible(!input);
    mPathLabel->setText((input ? QStringLiteral("input_ports/") : QStringLiteral("output_ports/")) +
                        port_path);
    if (auto* widget = qobject_cast<IoPortWidget*>(tuvi::widget_root_of(this))) {
        widget->configure(port_type, port_path, icon_path);
        mPortIcon->setPixmap(QPixmap::fromImage(widget->icon_image()));
    }
}

bool IoPortConfigGui::load_widget_config_string(const QVariant& text) {
    if (text.isNull() || text.toString().isEmpty())
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    if (!o.contains(QStringLiteral("port_type")) || !o.contains(QStringLiteral("port_path")) ||
        !o.contains(QStringLiteral("icon_path")))
        return false;
    const int type = o.value(QStringLiteral("port_type")).toInt(-1);
    if (type != data_router::PORT_TYPE_INPUT && type != data_router::PORT_TYPE_OUTPUT)
        return false;
    configure(type, o.value(QStringLiteral("port_path")).toString(),
              o.value(QStringLiteral("icon_path")).toString());
    return true;
}

} // namespace oru_widgets
