#include "keys_bar.h"

#include "connection.h"
#include "platform/engine.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace orvel_vnc {

namespace {
bool is_modifier_key(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

double now() {
    auto* e = platform::Engine::instance();
    return e ? e->now() : 0.0;
}
} // namespace

KeysBar::KeysBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("keys_bar"));
    mScroll = new QScrollArea(this);
    mScroll->setObjectName(QStringLiteral("keys_scroll"));
    mScroll->setFrameShape(QFrame::NoFrame);
    mScroll->setWidgetResizable(true);
    mScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mScroll->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mScroll);
    setStyleSheet(QStringLiteral("QPushButton { padding: 2px %2px; min-height: %1px; }"
                                 "QPushButton[locked=\"true\"] { font-weight: bold; }")
                      .arg(KEY_SIZE - 2 * 2 - 2 * 1)
                      .arg(KEY_PADDING));
    set_keys(KeysLayout::built_in());
}

void KeysBar::initialize(Connection* connection) {
    release();
    mConnection = connection;
}

void KeysBar::set_keys(const QList<KeyDef>& keys) {
    release();
    mKeys = keys;
    mButtons.clear();
    mRow = new QWidget;
    auto* row = new QHBoxLayout(mRow);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int i = 0; i < mKeys.size(); ++i) {
        auto* b = new QPushButton(mKeys[i].label, mRow);
        b->setObjectName(QStringLiteral("key_") + mKeys[i].label);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCheckable(mKeys[i].modifier != 0);
        // As wide as its label: the row scrolls.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(b, &QPushButton::clicked, this, [this, i] { tapped(i); });
        row->addWidget(b);
        mButtons.append(b);
    }
    row->addStretch();
    mScroll->setWidget(mRow);
    const int bar = mScroll->horizontalScrollBar()->sizeHint().height();
    setFixedHeight(KEY_SIZE + 4 + bar);
    if (isVisible())
        fit_labels();
    refresh();
}

QPushButton* KeysBar::key_button(const QString& label) const {
    for (int i = 0; i < mKeys.size(); ++i)
        if (mKeys[i].label == label)
            return mButtons[i];
    return nullptr;
}

void KeysBar::tapped(int index) {
    const KeyDef& k = mKeys[index];
    if (k.modifier)
        mModifiers.tap(k.modifier, now());
    else if (mOwed.isEmpty())
        send(mModifiers.wrap(k.steps));
    else
        send(k.steps); // a typed key holds the modifiers down already
    refresh();
}

void KeysBar::before_key(const platform::InputEvent& event) {
    if (!event.pressed || event.echo || is_modifier_key(event.key) || !mOwed.isEmpty() ||
        !mModifiers.any())
        return;
    send(mModifiers.presses());
    mOwed = mModifiers.releases();
    mWrappedKey = event.key;
    refresh();
}

void KeysBar::after_key(const platform::InputEvent& event) {
    if (event.pressed || mOwed.isEmpty() || event.key != mWrappedKey)
        return;
    send(std::exchange(mOwed, {}));
    mWrappedKey = 0;
}

void KeysBar::release() {
    if (!mOwed.isEmpty())
        send(std::exchange(mOwed, {}));
    mWrappedKey = 0;
    mModifiers.clear();
    refresh();
}

void KeysBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fit_labels();
}

void KeysBar::fit_labels() {
    // The theme's font is known once the buttons are polished: each as wide as
    // its label, and never narrower than a finger.
    for (QPushButton* b : std::as_const(mButtons)) {
        b->ensurePolished();
        const int text = b->fontMetrics().horizontalAdvance(b->text());
        b->setMinimumWidth(std::max(KEY_SIZE, text + 2 * KEY_PADDING + 4));
    }
}

void KeysBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden with the viewer: nothing stays latched or down.
    if (!mOwed.isEmpty())
        send(std::exchange(mOwed, {}));
    mWrappedKey = 0;
}

void KeysBar::send(const QList<KeyStep>& steps) {
    if (!mConnection)
        return;
    for (const KeyStep& s : steps)
        mConnection->set_key_pressed(s.keysym, s.down);
}

void KeysBar::refresh() {
    for (int i = 0; i < mKeys.size() && i < mButtons.size(); ++i) {
        if (!mKeys[i].modifier)
            continue;
        const auto state = mModifiers.state(mKeys[i].modifier);
        QPushButton* b = mButtons[i];
        b->setChecked(state != StickyModifiers::State::Off);
        const bool locked = state == StickyModifiers::State::Locked;
        if (b->property("locked").toBool() != locked) {
            b->setProperty("locked", locked);
            b->style()->unpolish(b);
            b->style()->polish(b);
        }
    }
}

} // namespace orvel_vnc
