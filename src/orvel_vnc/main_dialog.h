#pragma once

#include "tuvi/lib/input_dispatch.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace orvel_vnc {

class Connection;
class FbViewer;

// The viewer with its controls: "controls/button1" .. "button3" (remote buttons
// held while down), "toggle_keyboard", "zoom_out", "zoom_in", "zoom_buttons"
// (five fixed zooms), "options_button" and "fullscreen_button". While visible,
// every key event it receives goes to the connection.
//
// The fullscreen variant ("fullscreen_dialog") has the same controls with the
// fixed zooms in the opposite order; the GUI moves the one viewer into the
// dialog it shows.
class MainDialog : public QWidget, public tuvi::CanvasInputReceiver {
    Q_OBJECT
  public:
    enum class Variant { Main, Fullscreen };

    explicit MainDialog(Variant variant, QWidget* parent = nullptr);

    // Drives this connection (its buttons and keys); null: none.
    void initialize(Connection* connection);

    Variant variant() const { return mVariant; }
    // Puts the viewer into this dialog, above the controls.
    void take_viewer(FbViewer* viewer);
    FbViewer* viewer() const;

    QPushButton* remote_button(int number) const { return mRemoteButtons.value(number - 1); }
    QPushButton* toggle_keyboard() const { return mToggleKeyboard; }
    QPushButton* zoom_in_button() const { return mZoomIn; }
    QPushButton* zoom_out_button() const { return mZoomOut; }
    const QList<QPushButton*>& zoom_buttons() const { return mZoomButtons; }
    QPushButton* options_button() const { return mOptions; }
    QPushButton* fullscreen_button() const { return mFullscreen; }

    // The fixed zooms of the five buttons, in their order.
    static QList<double> fixed_zooms(Variant variant);
    // Controls in one row from this width on, in two rows below it.
    static constexpr int ONE_ROW_WIDTH = 900;

    void _canvas_input(const platform::InputEvent& event) override;

  signals:
    void options_pressed();
    // Fullscreen (in the main variant) or back to the window.
    void fullscreen_requested(bool on);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPushButton* add_button(QWidget* parent, const QString& name, const QString& text);
    bool live() const;

    Variant mVariant;
    QPointer<Connection> mConnection;
    QVBoxLayout* mLayout;
    QBoxLayout* mRows;
    QList<QPushButton*> mRemoteButtons;
    QPushButton* mToggleKeyboard;
    QPushButton* mZoomOut;
    QPushButton* mZoomIn;
    QList<QPushButton*> mZoomButtons;
    QPushButton* mOptions;
    QPushButton* mFullscreen;
};

} // namespace orvel_vnc
