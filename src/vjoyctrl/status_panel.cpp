#include "status_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vjoyctrl {

namespace {
QLabel* plain_label(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
} // namespace

StatusPanel::StatusPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("status_panel"));
    setMinimumWidth(320);
    setMaximumWidth(560);
    mState = plain_label(QStringLiteral("state_label"), this);
    QFont big = mState->font();
    big.setPixelSize(20);
    big.setBold(true);
    mState->setFont(big);
    mControllers = plain_label(QStringLiteral("controllers_label"), this);
    mRetry = new QPushButton(QStringLiteral("Retry"), this);
    mRetry->setObjectName(QStringLiteral("retry_button"));
    mRetry->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(mState);
    layout->addWidget(mControllers);
    layout->addWidget(mRetry, 0, Qt::AlignLeft);
    connect(mRetry, &QPushButton::clicked, this, &StatusPanel::retry_pressed);
}

void StatusPanel::set_state(const QString& text, bool offer_retry) {
    mState->setText(text);
    mRetry->setVisible(offer_retry);
}

void StatusPanel::set_controllers(const QStringList& lines, bool known) {
    if (!known)
        mControllers->clear();
    else if (lines.isEmpty())
        mControllers->setText(QStringLiteral("No controller is enabled on the server."));
    else
        mControllers->setText(QStringLiteral("Controllers:\n") + lines.join(QLatin1Char('\n')));
    mControllers->setVisible(known);
}

QString StatusPanel::state_text() const {
    return mState->text();
}

QString StatusPanel::controllers_text() const {
    return mControllers->text();
}

} // namespace vjoyctrl
