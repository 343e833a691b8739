#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace orvel_vnc {

class Connection;
class OrvelVncModule;
class RfbClientGui;

// "pointer_speed_multiplier": confirming the entry sets the connection's
// multiplier and returns to the main dialog, as does "back_button".
class OptionsDialog : public QWidget {
    Q_OBJECT
  public:
    explicit OptionsDialog(QWidget* parent = nullptr);

    void initialize(OrvelVncModule* module, RfbClientGui* gui, Connection* connection);

    QLineEdit* pointer_speed_multiplier() const { return mMultiplier; }
    QPushButton* back_button() const { return mBack; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void back();

    QPointer<OrvelVncModule> mModule;
    QPointer<RfbClientGui> mGui;
    QPointer<Connection> mConnection;
    QLineEdit* mMultiplier;
    QPushButton* mBack;
};

} // namespace orvel_vnc
