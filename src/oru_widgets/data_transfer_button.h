#pragma once

#include "data_router/port_handle.h"
#include "platform/node.h"
#include "tuvi/lib/widget_contract.h"

#include <QWidget>

class QPushButton;

namespace tuvi {
class NodeSelector;
}

namespace oru_widgets {

// The button's face: a toggle that shows the pressed state under an invisible
// button that takes the touch.
// A short text for a value sent ("Sent: 42", "Sent: an image 32×32", "Sent: nothing").
QString sent_text(const QVariant& value);

class TransferMainGui : public QWidget {
    Q_OBJECT
  public:
    explicit TransferMainGui(QWidget* parent);
    // One transfer on each change from released to pressed.
    void set_pressed(bool pressed);
    // Shown under the button's name after a transfer (or why there was none).
    void show_outcome(const QString& text);
    QPushButton* toggle_button() const { return mToggle; }
    QPushButton* invisible_button() const { return mInvisible; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPushButton* mToggle;
    QPushButton* mInvisible;
};

// Chooses the two ports with node selectors; transfers at once on demand.
class TransferConfigGui : public QWidget {
    Q_OBJECT
  public:
    explicit TransferConfigGui(QWidget* parent);
    QPushButton* output_port_button() const { return mOutputButton; }
    QPushButton* input_port_button() const { return mInputButton; }
    QPushButton* transfer_button() const { return mTransfer; }
    tuvi::NodeSelector* output_port_selector() const { return mOutputSelector; }
    tuvi::NodeSelector* input_port_selector() const { return mInputSelector; }
    void start();

  private:
    void hide_selectors();
    void ready_selectors();
    bool mSelectorsReady = false;
    QPushButton* mOutputButton;
    QPushButton* mInputButton;
    QPushButton* mTransfer;
    tuvi::NodeSelector* mOutputSelector;
    tuvi::NodeSelector* mInputSelector;
};

// Copies the value of the chosen output port to the chosen input port when
// pressed (by touch, by its "pressed" port or from its settings).
class DataTransferButton : public QWidget,
                           public platform::Node,
                           public tuvi::WidgetGuis,
                           public tuvi::WidgetConfig {
    Q_OBJECT
  public:
    static inline const QString NO_OUTPUT = QStringLiteral("Choose output port");
    static inline const QString NO_INPUT = QStringLiteral("Choose input port");

    DataTransferButton();
    ~DataTransferButton() override;

    void ready() override;
    void ending() override;
    void transfer();

    QObject* get_main_gui() override { return mMainGui; }
    QObject* get_config_gui() override { return mConfigGui; }
    TransferMainGui* main_gui() const { return mMainGui; }
    TransferConfigGui* config_gui() const { return mConfigGui; }
    QVariant create_widget_config_string() override;
    bool load_widget_config_string(const QVariant& text) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* mMainCanvas;
    TransferMainGui* mMainGui;
    TransferConfigGui* mConfigGui;
    data_router::PortHandle mPressed;
    bool mStarted = false;
};

} // namespace oru_widgets
