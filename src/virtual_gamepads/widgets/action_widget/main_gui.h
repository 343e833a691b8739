#pragma once

#include "virtual_gamepads/widgets/gamepad_config.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace virtual_gamepads {

class MultipadControl;

// Covers the widget with one rectangular pad or two triangular ones split
// along the diagonal, built again from the configuration on every load and
// resize.
class MainGui : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MARGIN = 5;
    // The second pad's ports go below this group.
    static inline const QString PAD2_GROUP = QStringLiteral("pad2");

    explicit MainGui(QWidget* parent = nullptr);
    ~MainGui() override;

    void load_widget_config(const SharedConfig& config);
    void reload_widget_config();
    void turn_on();
    void turn_off();
    bool is_on() const { return mOn; }
    QList<MultipadControl*> pads() const;
    QWidget* pads_holder() const { return mPads; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void clear_pads();
    MultipadControl* make_pad(const QString& name, const QList<QPointF>& polygon,
                              const QVariantMap& pad_config, const QString& port_group);

    SharedConfig mConfig;
    QWidget* mPads;
    QWidget* mIcons;
    bool mOn = true;
};

} // namespace virtual_gamepads
