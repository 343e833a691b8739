#include "open_connection_dialog.h"

#include "layout_widgets.h"
#include "platform/end.h"
#include "tuvi/lib/scroller.h"
#include "tuvi/tuvi.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace remote_connector {

namespace {
const char* const SCHEME = "_scheme";
} // namespace

QString scheme_title(const QString& scheme) {
    static const QHash<QString, QString> titles{
        {QStringLiteral("rfb"), QStringLiteral("VNC desktop")},
        {QStringLiteral("vjoy"), QStringLiteral("vJoy feeder")},
        {QStringLiteral("quib"), QStringLiteral("Quib access point")}};
    return titles.value(scheme, scheme);
}

OpenConnectionDialog::OpenConnectionDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("open_connection_dialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#open_connection_dialog { border: 1px solid #3d4d5e; }"));
    auto* title = new QLabel(QStringLiteral("Open a connection"), this);
    mScroller = new tuvi::ScrollerContainer(this);
    mScroller->setObjectName(QStringLiteral("scroller_container"));
    mScroller->setMinimumSize(BUTTON_WIDTH, BUTTON_HEIGHT * 3);
    mList = new QWidget;
    mList->setObjectName(QStringLiteral("connector_list"));
    mListLayout = new QVBoxLayout(mList);
    mListLayout->setContentsMargins(0, 0, 0, 0);
    mListLayout->setSpacing(4);
    mScroller->set_content(mList);
    mScroller->installEventFilter(this);
    mCancel = new QPushButton(QStringLiteral("Cancel"), this);
    mCancel->setObjectName(QStringLiteral("cancel_button"));
    mCancel->setMinimumSize(BUTTON_WIDTH, BUTTON_HEIGHT);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(mScroller, 1);
    layout->addWidget(mCancel);
    connect(mCancel, &QPushButton::clicked, this, &QWidget::hide);
}

void OpenConnectionDialog::ready() {
    platform::make_ready(mScroller);
    mCore = tuvi::core();
    if (!mCore)
        return;
    connect(mCore, &tuvi::Tuvi::url_handler_added, this, &OpenConnectionDialog::on_handler_added);
    connect(mCore, &tuvi::Tuvi::url_handler_removed, this,
            &OpenConnectionDialog::on_handler_removed);
    // The handlers registered before the dialog existed.
    for (const QVariantMap& record : mCore->get_url_handlers())
        on_handler_added(record);
}

QList<QPushButton*> OpenConnectionDialog::scheme_buttons() const {
    return layout_widgets<QPushButton>(mListLayout);
}

QPushButton* OpenConnectionDialog::scheme_button(const QString& scheme) const {
    for (QPushButton* b : scheme_buttons())
        if (b->property(SCHEME).toString() == scheme)
            return b;
    return nullptr;
}

void OpenConnectionDialog::on_handler_added(const QVariantMap& record) {
    const QString scheme = record.value(QStringLiteral("scheme")).toString();
    if (scheme.isEmpty() || scheme_button(scheme))
        return;
    auto* b = new QPushButton(scheme_title(scheme), mList);
    b->setObjectName(scheme);
    b->setProperty(SCHEME, scheme);
    b->setMinimumSize(BUTTON_WIDTH, BUTTON_HEIGHT);
    const QImage icon = record.value(QStringLiteral("icon")).value<QImage>();
    if (!icon.isNull())
        b->setIcon(QIcon(QPixmap::fromImage(icon)));
    b->setIconSize(QSize(28, 28));
    connect(b, &QPushButton::clicked, this, [this, scheme] {
        hide();
        if (mCore)
            mCore->open(scheme);
        emit scheme_opened(scheme);
    });
    mListLayout->addWidget(b);
    fit_list();
}

void OpenConnectionDialog::on_handler_removed(const QVariantMap& record) {
    const QString scheme = record.value(QStringLiteral("scheme")).toString();
    QPushButton* b = scheme_button(scheme);
    if (!b)
        return;
    // The record is still listed while its removal is announced: another handler
    // of the same scheme keeps the button.
    int same = 0;
    if (mCore)
        for (const QVariantMap& r : mCore->get_url_handlers())
            same += r.value(QStringLiteral("scheme")).toString() == scheme;
    if (same > 1)
        return;
    mListLayout->removeWidget(b);
    b->hide();
    platform::end(b);
    fit_list();
}

bool OpenConnectionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mScroller && event->type() == QEvent::Resize)
        fit_list();
    return QWidget::eventFilter(watched, event);
}

void OpenConnectionDialog::fit_list() {
    mList->resize(std::max(mScroller->width(), mList->sizeHint().width()),
                  mList->sizeHint().height());
}

} // namespace remote_connector
