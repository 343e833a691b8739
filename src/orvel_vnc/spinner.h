#pragma once

#include <QWidget>

namespace orvel_vnc {

// A turning arc. While it turns, its angle decreases by DEGREES_PER_SECOND,
// advanced on the engine's fixed step; stopped it costs nothing.
class Spinner : public QWidget {
    Q_OBJECT
  public:
    static constexpr double DEGREES_PER_SECOND = 180.0;

    explicit Spinner(QWidget* parent = nullptr);

    void start();
    void stop();
    bool turning() const { return mTurning; }
    // Degrees, in 0 .. 360.
    double angle() const { return mAngle; }

    QSize sizeHint() const override { return {48, 48}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void step(double delta);

    double mAngle = 0.0;
    bool mTurning = false;
    QMetaObject::Connection mStep;
};

} // namespace orvel_vnc
