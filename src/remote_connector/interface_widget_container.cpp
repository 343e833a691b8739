#include "interface_widget_container.h"

#include "column_layout.h"
#include "interface_widget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace remote_connector {

InterfaceWidgetContainer::InterfaceWidgetContainer(const QString& name, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("VBoxContainer"));
    auto* header = new QWidget(box);
    header->setObjectName(QStringLiteral("header"));
    mIcon = new QLabel(header);
    mIcon->setObjectName(QStringLiteral("icon"));
    mIcon->setFixedSize(HOST_ICON_SIZE, HOST_ICON_SIZE);
    mHost = new QLabel(name, header);
    mHost->setObjectName(QStringLiteral("host"));
    mHost->setTextFormat(Qt::PlainText);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(mIcon);
    hl->addWidget(mHost, 1);
    mGrid = new QWidget(box);
    mGrid->setObjectName(QStringLiteral("interface_widgets"));
    mGridLayout = new QGridLayout(mGrid);
    mGridLayout->setContentsMargins(0, 0, 0, 0);
    mGridLayout->setSpacing(ENTRY_SPACING);
    mGridLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* vl = new QVBoxLayout(box);
    vl->setContentsMargins(0, 0, 0, 0);
    vl->setSpacing(4);
    vl->addWidget(header);
    vl->addWidget(mGrid);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(box);
}

InterfaceWidget* InterfaceWidgetContainer::add_interface_widget() {
    auto* entry = new InterfaceWidget(mGrid);
    mEntries.append(entry);
    const int i = int(mEntries.size()) - 1;
    mGridLayout->addWidget(entry, i / mColumns, i % mColumns);
    return entry;
}

void InterfaceWidgetContainer::set_host_name(const QString& name) {
    mHost->setText(name);
}

QString InterfaceWidgetContainer::host_name() const {
    return mHost->text();
}

void InterfaceWidgetContainer::set_host_icon(const QImage& icon) {
    mHostIcon = icon;
    refresh_icon();
}

void InterfaceWidgetContainer::set_host_color(const QColor& color) {
    mColor = color;
    refresh_icon();
}

void InterfaceWidgetContainer::refresh_icon() {
    mShownIcon = tint(mHostIcon, mColor);
    mIcon->setPixmap(mShownIcon.isNull() ? QPixmap()
                                         : QPixmap::fromImage(mShownIcon.scaled(
                                               HOST_ICON_SIZE, HOST_ICON_SIZE, Qt::KeepAspectRatio,
                                               Qt::SmoothTransformation)));
}

void InterfaceWidgetContainer::set_columns(int columns) {
    columns = std::max(1, columns);
    if (columns == mColumns)
        return;
    mColumns = columns;
    place_entries();
}

void InterfaceWidgetContainer::place_entries() {
    for (InterfaceWidget* e : std::as_const(mEntries))
        mGridLayout->removeWidget(e);
    for (qsizetype i = 0; i < mEntries.size(); ++i)
        mGridLayout->addWidget(mEntries[i], int(i) / mColumns, int(i) % mColumns);
    updateGeometry();
}

QImage InterfaceWidgetContainer::tint(const QImage& icon, const QColor& color) {
    if (icon.isNull())
        return {};
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    const float r = color.redF(), g = color.greenF(), b = color.blueF();
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(int(qRed(p) * r + 0.5f), int(qGreen(p) * g + 0.5f),
                           int(qBlue(p) * b + 0.5f), qAlpha(p));
        }
    }
    return out;
}

} // namespace remote_connector
