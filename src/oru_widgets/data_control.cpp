#include "data_control.h"

#include "tuvi/lib/canvas_style.h"

#include <QLabel>
#include <QPixmap>

namespace oru_widgets {

DataControl::DataControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("data_control"));
    resize(SIZE, SIZE);
    mIcon = new QLabel(this);
    mIcon->setObjectName(QStringLiteral("icon"));
    mIcon->setAlignment(Qt::AlignCenter);
    mIcon->setGeometry(0, 0, SIZE, SIZE);
    mLabel = new QLabel(this);
    mLabel->setObjectName(QStringLiteral("label"));
    mLabel->setStyleSheet(QStringLiteral("color: %1; background: %2; padding: 2px;")
                              .arg(tuvi::canvas_style::css(tuvi::canvas_style::TEXT),
                                   tuvi::canvas_style::css(tuvi::canvas_style::TITLE_BACKDROP)));
}

void DataControl::set_icon(const QImage& icon) {
    mIcon->setPixmap(QPixmap::fromImage(icon));
}

void DataControl::set_label(const QString& text) {
    mLabel->setText(text);
    mLabel->adjustSize();
    const QSize s = mLabel->size();
    mLabel->move((width() - s.width()) / 2, height() / 2 - 24 - s.height() / 2);
}

} // namespace oru_widgets
