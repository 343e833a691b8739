#include "main_gui.h"

#include "platform/end.h"
#include "platform/meta.h"
#include "tuvi/lib/widget_contract.h"
#include "virtual_gamepads/multipad/multipad.h"
#include "virtual_gamepads/multipad/multipad_control.h"

namespace virtual_gamepads {

MainGui::MainGui(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("main_gui"));
    // The holders are plain widgets, which a canvas style fills: the empty
    // "icons" lies below the pads so that it hides nothing.
    mIcons = new QWidget(this);
    mIcons->setObjectName(QStringLiteral("icons"));
    mIcons->setAttribute(Qt::WA_TransparentForMouseEvents);
    mPads = new QWidget(this);
    mPads->setObjectName(QStringLiteral("pads"));
    mPads->setAttribute(Qt::WA_TransparentForMouseEvents);
}

MainGui::~MainGui() = default;

QList<MultipadControl*> MainGui::pads() const {
    QList<MultipadControl*> out;
    for (QObject* child : mPads->children())
        if (auto* c = qobject_cast<MultipadControl*>(child); c && !platform::is_ended(c))
            out.append(c);
    return out;
}

void MainGui::clear_pads() {
    for (MultipadControl* c : pads()) {
        // The ports go now, so the new pads can take the same paths.
        c->multipad()->ending();
        c->hide();
        platform::end(c);
    }
}

MultipadControl* MainGui::make_pad(const QString& name, const QList<QPointF>& polygon,
                                   const QVariantMap& pad_config, const QString& port_group) {
    auto* c = new MultipadControl;
    for (const QString& key :
         {tuvi::widget_meta::HOST_API, tuvi::widget_meta::PREFIX, tuvi::widget_meta::ROOT_NODE})
        if (platform::has_meta(this, key))
            tuvi::set_widget_meta(c, key, platform::get_meta(this, key));
    c->setParent(mPads);
    c->setObjectName(name);
    c->setGeometry(0, 0, width(), height());
    c->multipad()->set_port_group(port_group);
    c->multipad()->ready();
    c->set_polygon(polygon);
    c->load_touchpad_config(pad_config);
    c->show();
    return c;
}

void MainGui::load_widget_config(const SharedConfig& config) {
    mConfig = config;
    clear_pads();
    if (!mConfig)
        return;
    mPads->setGeometry(rect());
    mIcons->setGeometry(rect());
    const qreal w = width(), h = height(), m = MARGIN;
    if (num_pads(*mConfig) == 2) {
        make_pad(QStringLiteral("pad1"), {{m, h - m}, {m, m}, {w - m, h - m}},
                 pad_config(*mConfig, 0), {});
        make_pad(QStringLiteral("pad2"), {{w - m, m}, {w - m, h - m}, {m, m}},
                 pad_config(*mConfig, 1), PAD2_GROUP);
    } else {
        make_pad(QStringLiteral("pad1"), {{m, m}, {w - m, m}, {w - m, h - m}, {m, h - m}},
                 pad_config(*mConfig, 0), {});
    }
    if (mOn)
        for (MultipadControl* c : pads())
            c->turn_on();
}

void MainGui::reload_widget_config() {
    load_widget_config(mConfig);
}

void MainGui::turn_on() {
    mOn = true;
    for (MultipadControl* c : pads())
        c->turn_on();
}

void MainGui::turn_off() {
    mOn = false;
    for (MultipadControl* c : pads())
        c->turn_off();
}

void MainGui::resizeEvent(QResizeEvent*) {
    if (mConfig)
        reload_widget_config();
}

} // namespace virtual_gamepads
