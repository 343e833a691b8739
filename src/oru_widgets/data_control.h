#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

namespace oru_widgets {

// The small control that carries a value under a finger; the value is its
// metadata "data".
class DataControl : public QWidget {
    Q_OBJECT
  public:
    static constexpr int SIZE = 64;
    explicit DataControl(QWidget* parent = nullptr);
    void set_icon(const QImage& icon);
    // The label is centred across the control, 24 pixels above its centre.
    void set_label(const QString& text);
    QLabel* label() const { return mLabel; }

  private:
    QLabel* mIcon;
    QLabel* mLabel;
};

} // namespace oru_widgets
