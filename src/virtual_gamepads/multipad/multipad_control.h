#pragma once

#include <QList>
#include <QPointF>
#include <QVariantMap>
#include <QWidget>

namespace virtual_gamepads {

class Multipad;
class MultipadIcon;

// A plain frame holding one pad ("multipad") and its glyph ("icon").
class MultipadControl : public QWidget {
    Q_OBJECT
  public:
    explicit MultipadControl(QWidget* parent = nullptr);

    void load_touchpad_config(const QVariantMap& config);
    void set_polygon(const QList<QPointF>& vertices);
    void turn_on();
    void turn_off();

    Multipad* multipad() const { return mPad; }
    MultipadIcon* icon() const { return mIcon; }
    int icon_size() const { return mIconSize; }

  private:
    Multipad* mPad;
    MultipadIcon* mIcon;
    int mIconSize = 6;
};

// The glyph's size for a pad polygon: the shorter of its first two sides less
// the margins, halved for a triangle, at least 6.
int icon_size_for(const QList<QPointF>& vertices);

} // namespace virtual_gamepads
