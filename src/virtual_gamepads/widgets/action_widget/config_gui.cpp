#include "config_gui.h"

#include "tuvi/lib/touch_slider.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace virtual_gamepads {

using namespace config_keys;

namespace {

const QStringList MODES{QStringLiteral("stick"), QStringLiteral("dpad"), QStringLiteral("button"),
                        QStringLiteral("trigger")};

QPushButton* make_button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setMinimumHeight(48);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

int number(const QVariantMap& sub, const QString& key, int fallback) {
    bool ok = false;
    const double d = sub.value(key).toDouble(&ok);
    return ok && std::isfinite(d) ? int(std::lround(std::clamp(d, -1e6, 1e6))) : fallback;
}

int max_threshold(int radius) {
    return radius * MAX_THRESHOLD_PERCENT / 100;
}

} // namespace

ValueSlider::ValueSlider(const QString& name, const QString& title, int min, int max,
                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(title, this);
    caption->setMinimumWidth(110);
    mSlider = new tuvi::TouchSlider(Qt::Horizontal, this);
    mSlider->setObjectName(QStringLiteral("slider"));
    mSlider->setRange(min, max);
    mSlider->setMinimumHeight(40);
    mSlider->setFocusPolicy(Qt::NoFocus);
    mValue = new QLabel(this);
    mValue->setObjectName(QStringLiteral("value_label"));
    mValue->setMinimumWidth(96);
    layout->addWidget(caption);
    layout->addWidget(mSlider, 1);
    layout->addWidget(mValue);
    show_value(mSlider->value());
}

void ValueSlider::show_value(int value) {
    mValue->setText(format(value));
}

ModeConfigGui::ModeConfigGui(const QString& sub_key, QWidget* parent)
    : QWidget(parent), mSubKey(sub_key) {
    auto* layout = new QVBoxLayout(this);
    auto report = [this](const QString& key, int value) {
        if (!mLoading && changed)
            changed(key, value);
    };
    if (sub_key == BUTTON) {
        setObjectName(QStringLiteral("button_config_gui"));
        mButton = new ValueSlider(BUTTON_NUM, tr("Button"), MIN_BUTTON, MAX_BUTTON, this);
        layout->addWidget(mButton);
        connect(mButton->slider(), &QSlider::valueChanged, this, [this, report](int v) {
            mButton->show_value(v);
            report(BUTTON_NUM, v);
        });
    } else {
        setObjectName(sub_key == STICK ? QStringLiteral("stick_config_gui")
                                       : QStringLiteral("dpad_config_gui"));
        mRadius = new ValueSlider(RADIUS, tr("Radius"), MIN_RADIUS, MAX_RADIUS, this);
        mRadius->format = [](int v) { return QString::number(v) + QStringLiteral(" px"); };
        mThreshold =
            new ValueSlider(THRESHOLD, tr("Dead zone"), 0, max_threshold(MIN_RADIUS), this);
        mThreshold->format = [this](int v) {
            const int r = mRadius->slider()->value();
            return QString::number(v) + QStringLiteral(" px (") +
                   QString::number(r > 0 ? v * 100 / r : 0) + QStringLiteral(" %)");
        };
        layout->addWidget(mRadius);
        layout->addWidget(mThreshold);
        connect(mRadius->slider(), &QSlider::valueChanged, this, [this, report](int v) {
            mRadius->show_value(v);
            update_threshold_range(v);
            report(RADIUS, v);
        });
        connect(mThreshold->slider(), &QSlider::valueChanged, this, [this, report](int v) {
            mThreshold->show_value(v);
            report(THRESHOLD, v);
        });
    }
    layout->addStretch(1);
}

void ModeConfigGui::update_threshold_range(int radius) {
    // A smaller range clamps the dead zone, which reports itself.
    mThreshold->slider()->setMaximum(max_threshold(radius));
    mThreshold->show_value(mThreshold->slider()->value());
}

void ModeConfigGui::load(const QVariantMap& sub) {
    // Loading shows the pad's values without reporting the steps in between;
    // values outside the ranges are then reported as the sliders clamped them.
    mLoading = true;
    QList<QPair<QString, int>> clamped;
    auto set = [&](ValueSlider* s, const QString& key, int fallback) {
        const int want = number(sub, key, fallback);
        s->slider()->setValue(want);
        s->show_value(s->slider()->value());
        if (s->slider()->value() != want || !sub.contains(key))
            clamped.append({key, s->slider()->value()});
    };
    if (mButton) {
        set(mButton, BUTTON_NUM, MIN_BUTTON);
    } else {
        set(mRadius, RADIUS, 32);
        update_threshold_range(mRadius->slider()->value());
        set(mThreshold, THRESHOLD, 0);
    }
    mLoading = false;
    if (changed)
        for (const auto& [key, value] : clamped)
            changed(key, value);
}

TouchpadConfigGui::TouchpadConfigGui(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("touchpad_config_gui"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* modes = new QWidget(this);
    modes->setObjectName(QStringLiteral("mode_buttons"));
    auto* row = new QHBoxLayout(modes);
    row->setContentsMargins(0, 0, 0, 0);
    mModeButtons = new QButtonGroup(modes);
    mModeButtons->setObjectName(QStringLiteral("mode_buttons"));
    mModeButtons->setExclusive(true);
    const QStringList texts{tr("Stick"), tr("D-Pad"), tr("Button"), tr("Trigger")};
    for (int i = 0; i < int(MODES.size()); ++i) {
        auto* b = make_button(MODES[i] + QStringLiteral("_button"), texts[i], modes);
        mModeButtons->addButton(b, i);
        row->addWidget(b);
    }
    mTabs = new QStackedWidget(this);
    mTabs->setObjectName(QStringLiteral("tabs"));
    mStick = new ModeConfigGui(STICK, mTabs);
    mDpad = new ModeConfigGui(DPAD, mTabs);
    mButton = new ModeConfigGui(BUTTON, mTabs);
    for (ModeConfigGui* page : {mStick, mDpad, mButton}) {
        mTabs->addWidget(page);
        const QString sub = page == mStick ? STICK : page == mDpad ? DPAD : BUTTON;
        page->changed = [this, sub](const QString& key, int value) {
            if (changed)
                changed(sub, key, value);
        };
    }
    // A trigger has nothing to set.
    auto* trigger =
        new QLabel(tr("Gives 0 at the bottom of the pad to 1 at its top while held."), mTabs);
    trigger->setObjectName(QStringLiteral("trigger_config_gui"));
    trigger->setWordWrap(true);
    trigger->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    mTabs->addWidget(trigger);
    layout->addWidget(modes);
    layout->addWidget(mTabs, 1);
    connect(mModeButtons, &QButtonGroup::idClicked, this,
            [this](int id) { set_mode(MODES.value(id, QStringLiteral("button"))); });
}

void TouchpadConfigGui::set_mode(const QString& mode) {
    const int index = std::max(0, int(MODES.indexOf(mode)));
    const int shown = MODES.contains(mode) ? index : 2;
    if (auto* b = mModeButtons->button(shown))
        b->setChecked(true);
    mTabs->setCurrentIndex(shown);
    if (changed)
        changed({}, MODE, mode);
}

void TouchpadConfigGui::load_touchpad_config(const QVariantMap& pad) {
    mStick->load_stick_config(pad.value(STICK).toMap());
    mDpad->load_dpad_config(pad.value(DPAD).toMap());
    mButton->load_button_config(pad.value(BUTTON).toMap());
    set_mode(pad.value(MODE).toString());
}

ConfigGui::ConfigGui(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("config_gui"));
    resize(480, 360);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    mPad1 = make_button(QStringLiteral("configure_pad1_button"), tr("Pad 1"), this);
    mPad2 = make_button(QStringLiteral("configure_pad2_button"), tr("Pad 2"), this);
    mTwoPads = make_button(QStringLiteral("2_pads_button"), tr("Two pads"), this);
    row->addWidget(mPad1);
    row->addWidget(mPad2);
    row->addStretch(1);
    row->addWidget(mTwoPads);
    mPage = new TouchpadConfigGui(this);
    layout->addLayout(row);
    layout->addWidget(mPage, 1);
    connect(mPad1, &QPushButton::clicked, this, [this] { configure_pad(0); });
    connect(mPad2, &QPushButton::clicked, this, [this] { configure_pad(1); });
    connect(mTwoPads, &QPushButton::toggled, this, [this](bool on) {
        if (!mConfig)
            return;
        QVariantMap basic = mConfig->value(BASIC).toMap();
        basic[NUM_PADS] = on ? 2 : 1;
        (*mConfig)[BASIC] = basic;
        if (reload_main_gui)
            reload_main_gui();
    });
    mPage->changed = [this](const QString& sub, const QString& key, const QVariant& value) {
        if (!mConfig)
            return;
        set_pad_value(*mConfig, mPad, sub, key, value);
        if (reload_main_gui)
            reload_main_gui();
    };
}

void ConfigGui::load_widget_config(const SharedConfig& config) {
    mConfig = config;
    if (!mConfig)
        return;
    const bool two = num_pads(*mConfig) == 2;
    mPad2->setVisible(two);
    {
        const QSignalBlocker block(mTwoPads);
        mTwoPads->setChecked(two);
    }
    configure_pad(0);
}

void ConfigGui::configure_pad(int index) {
    mPad = index == 1 ? 1 : 0;
    mPad1->setChecked(mPad == 0);
    mPad2->setChecked(mPad == 1);
    if (mConfig)
        mPage->load_touchpad_config(pad_config(*mConfig, mPad));
}

} // namespace virtual_gamepads
