#include "control_widget.h"

#include "settings_form.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace oru_widgets {

namespace {
constexpr int MOUSE = -1;
} // namespace

QVariant parse_setting_value(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const int i = t.toInt(&ok);
    if (ok)
        return i;
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    if (t == QLatin1String("true"))
        return true;
    if (t == QLatin1String("false"))
        return false;
    return text;
}

ControlWidget::ControlWidget(const QString& object_name, const QStringList& channels,
                             bool touchable, const QVariantMap& defaults,
                             const QList<SettingField>& fields)
    : mChannels(channels), mTouchable(touchable), mDefaults(defaults), mSettings(defaults),
      mFields(fields) {
    setObjectName(object_name);
    resize(120, 120);
    // The host moves the settings screen from this holder onto a canvas.
    mConfigHolder = new QWidget(this);
    mConfigHolder->setObjectName(QStringLiteral("config_canvas"));
    mConfigHolder->setGeometry(0, 0, 480, 480);
    mConfigHolder->hide();
    mForm = new SettingsForm(mFields, mConfigHolder);
    mForm->load(mSettings);
    mForm->changed = [this](const QVariantMap& s) { set_settings(s); };
}

ControlWidget::~ControlWidget() = default;

void ControlWidget::ready() {
    if (mStarted)
        return;
    mStarted = true;
    if (mTouchable)
        if (auto* api = tuvi::host_api_of(this))
            api->enable_widget_frame_input(this);
    const QString prefix = tuvi::widget_ports_prefix(this);
    if (prefix.isNull() || !data_router::router())
        return;
    for (const QString& channel : mChannels) {
        const QString path = prefix + QLatin1Char('/') + channel;
        Ports p;
        if (mTouchable)
            p.out = data_router::PortHandle::output(path, mValues.value(channel));
        p.in = data_router::PortHandle::input(path);
        if (auto* in = p.in.input_port())
            connect(in, &data_router::InputPort::data_changed, this,
                    [this, channel](const QVariant&, const QVariant& v) {
                        apply_feedback(channel, v);
                    });
        mPorts.emplace(channel, std::move(p));
    }
    if (mTouchable)
        mTouched = data_router::PortHandle::output(prefix + QStringLiteral("/touched"), 0);
}

void ControlWidget::ending() {
    if (mTouchable)
        if (auto* api = tuvi::host_api_of(this))
            api->disable_widget_frame_input(this);
    // A control that goes while held lets go, so what it drives sees the release.
    if (mHold.held())
        if (auto* out = mTouched.output_port())
            out->put_data(0);
    mPorts.clear();
    mTouched.reset();
}

void ControlWidget::set_settings(const QVariantMap& settings) {
    QVariantMap s = mDefaults;
    for (auto it = settings.begin(); it != settings.end(); ++it)
        if (mDefaults.contains(it.key()))
            s.insert(it.key(), it.value());
    mSettings = s;
    mForm->load(mSettings);
    settings_changed();
    update();
}

QObject* ControlWidget::get_config_gui() {
    return mForm;
}

QVariant ControlWidget::create_widget_config_string() {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(mSettings)).toJson(QJsonDocument::Compact));
}

bool ControlWidget::load_widget_config_string(const QVariant& text) {
    if (text.typeId() != QMetaType::QString)
        return false;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    set_settings(doc.object().toVariantMap());
    return true;
}

void ControlWidget::_widget_frame_input(const platform::InputEvent& e) {
    using E = platform::InputEvent;
    if (!mTouchable)
        return;
    const bool touch = e.kind == E::ScreenTouch || e.kind == E::MouseButton;
    const bool drag = e.kind == E::ScreenDrag || e.kind == E::MouseMotion;
    if (!touch && !drag)
        return;
    const int finger = e.is_touch() ? e.index : MOUSE;
    if (touch && e.pressed) {
        // Only a press on the control takes it, and only while no finger holds it.
        if (!rect().contains(e.position.toPoint()) || !mHold.press(finger))
            return;
        if (auto* out = mTouched.output_port())
            out->put_data(1);
        pressed(e.position);
        update(); // the frame shows the touch
        return;
    }
    if (!mHold.owns(finger))
        return;
    if (drag) {
        dragged(e.position);
        return;
    }
    QHash<QString, QVariant> held_back;
    mHold.release(finger, &held_back);
    released(e.position);
    update();
    if (auto* out = mTouched.output_port())
        out->put_data(0);
    for (auto it = held_back.begin(); it != held_back.end(); ++it)
        apply_feedback(it.key(), it.value());
}

void ControlWidget::apply_feedback(const QString& channel, const QVariant& value) {
    if (!mHold.feedback(channel, value))
        return;
    show_value(channel, feedback_value(channel, value));
}

void ControlWidget::put_value(const QString& channel, const QVariant& value) {
    // Compared with what is shown, not with what was last put out: after
    // feedback the peer holds the shown value, so a move back must be sent.
    if (mValues.contains(channel) && mValues.value(channel) == value)
        return;
    show_value(channel, value);
    const auto it = mPorts.find(channel);
    if (it != mPorts.end())
        if (auto* out = it->second.out.output_port())
            out->put_data(value);
}

void ControlWidget::show_value(const QString& channel, const QVariant& value) {
    if (mValues.value(channel) == value && mValues.contains(channel))
        return;
    mValues.insert(channel, value);
    update();
}

double ControlWidget::setting_number(const QString& key) const {
    bool ok = false;
    const double d = mSettings.value(key).toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    return mDefaults.value(key).toDouble();
}

bool ControlWidget::setting_bool(const QString& key) const {
    return mSettings.value(key).toBool();
}

QString ControlWidget::setting_text(const QString& key) const {
    return mSettings.value(key).toString();
}

} // namespace oru_widgets
