#pragma once

#include "tuvi/lib/server_address_form.h"

#include <QWidget>

namespace tuvi {
class ScrollerContainer;
}

namespace vjoyctrl {

class StatusPanel;

// Asks for the vJoy server: "address_edit", "port_edit", "cancel_button",
// "connect_button"; emits cancel_button_pressed and connect_button_pressed.
class OpenConnectionDialog : public tuvi::ServerAddressForm {
    Q_OBJECT
  public:
    static constexpr int DEFAULT_PORT = 6000;

    explicit OpenConnectionDialog(QWidget* parent = nullptr);
};

// The task's panel; holds the open-connection dialog.
class VjoyClientGui : public QWidget {
    Q_OBJECT
  public:
    explicit VjoyClientGui(QWidget* parent = nullptr);
    OpenConnectionDialog* get_open_connection_dialog() const { return mDialog; }
    // Hidden until the client connects; scrolls in "status_scroller" when it is
    // taller than the task's screen.
    StatusPanel* get_status_panel() const { return mStatus; }
    tuvi::ScrollerContainer* status_scroller() const { return mScroller; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fit_status();

    OpenConnectionDialog* mDialog;
    tuvi::ScrollerContainer* mScroller;
    QWidget* mStatusHolder;
    StatusPanel* mStatus;
};

} // namespace vjoyctrl
