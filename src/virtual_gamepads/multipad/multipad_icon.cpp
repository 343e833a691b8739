#include "multipad_icon.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace virtual_gamepads {

QString MultipadIcon::icon_font_family() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(FONT_FILE);
        if (id < 0)
            return QString();
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

MultipadIcon::MultipadIcon(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("icon"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
    setFont(QFont(font()));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255, 160));
    setPalette(pal);
    set_font_family(icon_font_family());
}

void MultipadIcon::set_font_family(const QString& family) {
    mFamily = family;
    QFont f = font();
    if (!family.isEmpty())
        f.setFamily(family);
    restyle();
    setFont(f);
    update();
}

void MultipadIcon::restyle() {
    // A canvas style sheet's font rules would win over setFont().
    QString sheet = QStringLiteral("QLabel { background: transparent; color: rgba(255, 255, 255, "
                                   "160); font-size: %1px;")
                        .arg(mSize);
    if (!mFamily.isEmpty())
        sheet += QStringLiteral(" font-family: \"%1\";").arg(mFamily);
    setStyleSheet(sheet + QStringLiteral(" }"));
    ensurePolished();
}

void MultipadIcon::set_glyph(char16_t glyph) {
    mGlyph = glyph;
    setText(QString(QChar(glyph)));
}

void MultipadIcon::set_font_size(int size) {
    mSize = std::max(size, 1);
    restyle();
    QFont f = font();
    f.setPixelSize(mSize);
    setFont(f);
}

void MultipadIcon::paintEvent(QPaintEvent* event) {
    if (uses_font()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = palette().color(QPalette::WindowText);
    const qreal s = std::min(width(), height());
    const QPointF c = QRectF(rect()).center();
    const qreal r = s * 0.45;
    switch (mGlyph) {
    case GLYPH_STICK: // a ring with a dot
        p.setPen(QPen(color, std::max(1.0, s / 10)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r * 0.9, r * 0.9);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(c, r * 0.35, r * 0.35);
        break;
    case GLYPH_DPAD: { // a disc with a cross cut out
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPainterPath path;
        path.addEllipse(c, r, r);
        const qreal arm = r * 0.55, half = std::max(1.0, s / 14);
        QPainterPath cross;
        cross.addRect(QRectF(c.x() - arm, c.y() - half, 2 * arm, 2 * half));
        cross.addRect(QRectF(c.x() - half, c.y() - arm, 2 * half, 2 * arm));
        p.drawPath(path.subtracted(cross.simplified()));
        break;
    }
    case GLYPH_TRIGGER: { // an upward arrow over a bar
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        const qreal half = r * 0.5;
        p.drawPolygon(QPolygonF{{c.x(), c.y() - r},
                                {c.x() + half * 1.4, c.y() - r * 0.2},
                                {c.x() - half * 1.4, c.y() - r * 0.2}});
        p.drawRect(QRectF(c.x() - half * 0.5, c.y() - r * 0.2, half, r * 1.2));
        break;
    }
    default: // a disc
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(c, r, r);
        break;
    }
}

} // namespace virtual_gamepads
