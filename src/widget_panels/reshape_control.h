#pragma once

#include "tuvi/lib/canvas_style.h"
#include "tuvi/lib/widget_container_base.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace widget_panels {

// A frame over one container in edit mode; a press selects it, and a selected
// control dragged by a finger moves its container on the 40-pixel grid.
class ReshapeControl : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MODE_INACTIVE = 0;
    static constexpr int MODE_MOVE = 1;
    static constexpr int MODE_RESIZE = 2;

    explicit ReshapeControl(QWidget* parent = nullptr);

    QColor default_color{0, 255, 0};
    // The accent colour: red would say something went wrong.
    QColor selected_color = tuvi::canvas_style::ACCENT;

    void set_control(tuvi::ContainerBase* container);
    tuvi::ContainerBase* get_control() const { return mContainer; }
    void select();
    void deselect();
    bool is_selected() const { return mSelected; }
    int mode() const { return mMode; }
    QColor shown_color() const { return mSelected ? selected_color : default_color; }

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPointer<tuvi::ContainerBase> mContainer;
    QWidget* mColor;
    bool mSelected = false;
    int mMode = MODE_INACTIVE;
    QPoint mClickPoint; // in the parent's coordinates
    QPoint mStartPos;
};

} // namespace widget_panels
