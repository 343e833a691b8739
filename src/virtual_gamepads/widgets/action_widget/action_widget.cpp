#include "action_widget.h"

#include "config_gui.h"
#include "main_gui.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace virtual_gamepads {

ActionWidget::ActionWidget() {
    setObjectName(QStringLiteral("action_widget"));
    resize(200, 200);
    mMainGui = new MainGui(this);
    mMainGui->setGeometry(rect());
    // The host moves the configuration GUI from this holder onto a canvas.
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("config_canvas"));
    holder->setGeometry(0, 0, 480, 360);
    holder->hide();
    mConfigGui = new ConfigGui(holder);
    mConfigGui->reload_main_gui = [main = QPointer<MainGui>(mMainGui)] {
        if (main)
            main->reload_widget_config();
    };
}

ActionWidget::~ActionWidget() = default;

void ActionWidget::set_initial_config(const QVariantMap& config) {
    mInitialConfig = config;
    mHasInitial = true;
}

void ActionWidget::ready() {
    if (mStarted)
        return;
    mStarted = true;
    mMainGui->setGeometry(rect());
    load_config(mHasInitial ? mInitialConfig : get_default_config(TYPE_STICK));
}

void ActionWidget::load_config(const QVariantMap& config) {
    mConfig = std::make_shared<QVariantMap>(config);
    mMainGui->load_widget_config(mConfig);
    mConfigGui->load_widget_config(mConfig);
}

QObject* ActionWidget::get_main_gui() {
    return mMainGui;
}

QObject* ActionWidget::get_config_gui() {
    return mConfigGui;
}

QVariant ActionWidget::create_widget_config_string() {
    const QVariantMap c = config();
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(c)).toJson(QJsonDocument::Compact));
}

bool ActionWidget::load_widget_config_string(const QVariant& text) {
    if (text.typeId() != QMetaType::QString)
        return false;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QVariantMap defaults = mHasInitial ? mInitialConfig : get_default_config(TYPE_STICK);
    load_config(complete_config(doc.object().toVariantMap(), defaults));
    return true;
}

void ActionWidget::resizeEvent(QResizeEvent*) {
    mMainGui->setGeometry(rect());
}

} // namespace virtual_gamepads
