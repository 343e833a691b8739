#include "osc_config_gui.h"

#include "tuvi/lib/canvas_style.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace osc_io_ports {

namespace cs = tuvi::canvas_style;

OscConfigGui::OscConfigGui(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("osc_config_gui"));
    resize(480, 640);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QWidget { color: %1; background: %2; font-size: 16px; }"
                                 "QLineEdit, QPushButton { background: %3; border: 1px solid %4;"
                                 " min-height: %5px; padding: 0 8px; }")
                      .arg(cs::css(cs::TEXT), cs::css(cs::BACKGROUND), cs::css(cs::FIELD),
                           cs::css(cs::BORDER))
                      .arg(cs::MIN_CONTROL_HEIGHT));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* form = new QFormLayout;
    mHost = new QLineEdit(this);
    mHost->setObjectName(QStringLiteral("host"));
    mPort = new QLineEdit(this);
    mPort->setObjectName(QStringLiteral("port"));
    mPort->setValidator(new QIntValidator(1, 65535, mPort));
    mListen = new QLineEdit(this);
    mListen->setObjectName(QStringLiteral("listen_port"));
    mListen->setValidator(new QIntValidator(0, 65535, mListen));
    form->addRow(QStringLiteral("Target host"), mHost);
    form->addRow(QStringLiteral("Target port"), mPort);
    form->addRow(QStringLiteral("Listening port"), mListen);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    mApply = new QPushButton(QStringLiteral("Apply"), this);
    mApply->setObjectName(QStringLiteral("apply"));
    mSendAll = new QPushButton(QStringLiteral("Send all"), this);
    mSendAll->setObjectName(QStringLiteral("send_all"));
    buttons->addWidget(mApply);
    buttons->addWidget(mSendAll);
    layout->addLayout(buttons);
    mStatus = new QLabel(this);
    mStatus->setObjectName(QStringLiteral("status"));
    mStatus->setWordWrap(true);
    mStatus->setStyleSheet(QStringLiteral("color: %1;").arg(cs::css(cs::MUTED_TEXT)));
    layout->addWidget(mStatus);
    auto* heading = new QLabel(QStringLiteral("Addresses"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(heading);
    mList = new QWidget(this);
    mList->setObjectName(QStringLiteral("addresses"));
    mListLayout = new QVBoxLayout(mList);
    mListLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mList);
    layout->addStretch(1);
    connect(mApply, &QPushButton::clicked, this, [this] {
        if (apply)
            apply(mHost->text().trimmed(), mPort->text().toInt(), mListen->text().toInt());
    });
    connect(mSendAll, &QPushButton::clicked, this, [this] {
        if (send_all)
            send_all();
    });
}

void OscConfigGui::show_settings(const QString& host, int port, int listen_port) {
    mHost->setText(host);
    mPort->setText(QString::number(port));
    mListen->setText(QString::number(listen_port));
}

void OscConfigGui::show_addresses(const QList<QPair<QString, QString>>& rows) {
    while (mRows.size() < rows.size()) {
        auto* l = new QLabel(mList);
        l->setObjectName(QStringLiteral("address"));
        l->setMinimumHeight(28);
        mListLayout->addWidget(l);
        mRows.append(l);
    }
    for (qsizetype i = 0; i < mRows.size(); ++i) {
        mRows[i]->setVisible(i < rows.size());
        if (i < rows.size())
            mRows[i]->setText(rows[i].first + QStringLiteral("   ") + rows[i].second);
    }
    // The list grows with the addresses; the screen scrolls as a whole.
    resize(width(), std::max(640, sizeHint().height()));
}

void OscConfigGui::show_status(const QString& text) {
    mStatus->setText(text);
}

QStringList OscConfigGui::address_rows() const {
    QStringList out;
    for (QLabel* l : mRows)
        if (!l->isHidden())
            out << l->text();
    return out;
}

} // namespace osc_io_ports
