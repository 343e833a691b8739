#pragma once

#include "platform/node.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace tuvi {
class ScrollerContainer;
class Tuvi;
} // namespace tuvi

namespace remote_connector {

// Lists one button per registered URL scheme (scroller_container/connector_list);
// a button opens its bare scheme through the core and hides the dialog. It
// starts from the core's list and follows later additions and removals.
// What the list calls a scheme's connections ("VNC desktop" for "rfb"); the scheme
// itself when it has no plain name.
QString scheme_title(const QString& scheme);

class OpenConnectionDialog : public QWidget, public platform::Node {
    Q_OBJECT
  public:
    static constexpr int BUTTON_WIDTH = 200;
    static constexpr int BUTTON_HEIGHT = 40;

    explicit OpenConnectionDialog(QWidget* parent = nullptr);

    void ready() override;

    QPushButton* cancel_button() const { return mCancel; }
    QWidget* connector_list() const { return mList; }
    // The scheme buttons in list order.
    QList<QPushButton*> scheme_buttons() const;
    QPushButton* scheme_button(const QString& scheme) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    // A scheme button opened its scheme (the dialog is hidden already).
    void scheme_opened(const QString& scheme);

  private:
    void on_handler_added(const QVariantMap& record);
    void on_handler_removed(const QVariantMap& record);
    void fit_list();

    tuvi::ScrollerContainer* mScroller;
    QWidget* mList;
    QVBoxLayout* mListLayout;
    QPushButton* mCancel;
    QPointer<tuvi::Tuvi> mCore;
};

} // namespace remote_connector
