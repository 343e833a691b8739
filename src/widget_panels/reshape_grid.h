#pragma once

#include <QRect>
#include <QWidget>
#include <optional>

namespace widget_panels {

// Paints a rectangle snapped outward to a 40-pixel grid between a press and
// its release; "finished" on the release.
class ReshapeGrid : public QWidget {
    Q_OBJECT
  public:
    static constexpr int GRID_SIZE = 40;

    explicit ReshapeGrid(QWidget* parent = nullptr);

    void clear_painted_rect();
    std::optional<QRect> get_painted_rect() const { return mPainted; }
    bool active() const { return mActive; }

    // The rectangle from two corners, each edge moved out to the grid.
    static QRect snapped(const QPoint& a, const QPoint& b);

  signals:
    void finished();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool mActive = false;
    QPoint mPressPoint;
    std::optional<QRect> mPainted;
};

} // namespace widget_panels
