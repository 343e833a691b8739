#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace osc_io_ports {

// The OSC module's screen: the target host and port and the listening port
// (Apply uses them), the addresses with their last values, and Send all.
class OscConfigGui : public QWidget {
    Q_OBJECT
  public:
    explicit OscConfigGui(QWidget* parent = nullptr);

    void show_settings(const QString& host, int port, int listen_port);
    // One row per address: "address  value".
    void show_addresses(const QList<QPair<QString, QString>>& rows);
    void show_status(const QString& text);

    QLineEdit* host_edit() const { return mHost; }
    QLineEdit* port_edit() const { return mPort; }
    QLineEdit* listen_edit() const { return mListen; }
    QPushButton* apply_button() const { return mApply; }
    QPushButton* send_all_button() const { return mSendAll; }
    QStringList address_rows() const;

    std::function<void(const QString& host, int port, int listen_port)> apply;
    std::function<void()> send_all;

  private:
    QLineEdit* mHost;
    QLineEdit* mPort;
    QLineEdit* mListen;
    QPushButton* mApply;
    QPushButton* mSendAll;
    QLabel* mStatus;
    QWidget* mList;
    QVBoxLayout* mListLayout;
    QList<QLabel*> mRows;
};

} // namespace osc_io_ports
