#include "open_connection_dialog.h"

#include "status_panel.h"

#include "tuvi/lib/scroller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace vjoyctrl {

OpenConnectionDialog::OpenConnectionDialog(QWidget* parent)
    : tuvi::ServerAddressForm(QStringLiteral("Connect to vJoy server"), QStringLiteral("Port"),
                              DEFAULT_PORT, parent) {}

VjoyClientGui::VjoyClientGui(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vjoy_client_gui"));
    mDialog = new OpenConnectionDialog(this);
    // The status scrolls when the server's controllers need more than the screen.
    mScroller = new tuvi::ScrollerContainer(this);
    mScroller->setObjectName(QStringLiteral("status_scroller"));
    mScroller->hide();
    mStatusHolder = new QWidget;
    mStatusHolder->setObjectName(QStringLiteral("status_holder"));
    mStatus = new StatusPanel(mStatusHolder);
    mStatus->hide();
    // Centred by stretches, not by alignment: an aligned item is given the
    // height its wrapped text needs at the full width, and a narrower panel
    // then clips the lines that wrap once more.
    auto* row = new QHBoxLayout(mStatusHolder);
    row->addStretch();
    row->addWidget(mStatus, 100);
    row->addStretch();
    mScroller->set_content(mStatusHolder);
    mStatus->installEventFilter(this);
    mStatusHolder->installEventFilter(this);
    mScroller->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(mDialog, 0, Qt::AlignHCenter);
    layout->addWidget(mScroller, 1);
    layout->addStretch();
}

bool VjoyClientGui::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == mStatus && (type == QEvent::ShowToParent || type == QEvent::HideToParent))
        mScroller->setVisible(type == QEvent::ShowToParent);
    if ((watched == mScroller && type == QEvent::Resize) ||
        (watched == mStatusHolder && type == QEvent::LayoutRequest) ||
        (watched == mStatus && type == QEvent::ShowToParent))
        fit_status();
    return QWidget::eventFilter(watched, event);
}

void VjoyClientGui::fit_status() {
    const int width = std::max(mScroller->width(), mStatusHolder->minimumSizeHint().width());
    mStatusHolder->resize(width, mStatusHolder->heightForWidth(width));
    mScroller->scroll({0, 0}); // clamped again to the new size
}

} // namespace vjoyctrl
