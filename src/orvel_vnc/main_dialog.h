#pragma once

#include "tuvi/lib/input_dispatch.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace platform {
class Timer;
}

namespace orvel_vnc {

class Connection;
class FbViewer;
class KeysBar;
class TextInput;

// The viewer with its controls, one row of TOUCH_SIZE buttons (glyphs with
// tooltips) that fits 480 pixels: "controls/button1" .. "button3" (remote
// buttons held while down), "toggle_keyboard" (checked while the platform's
// text input method types into the desktop, see TextInput), "keys_button" (shows the keys
// bar below the row), "zoom_out", "zoom_level" (the current zoom; shows the
// "zoom_buttons": five fixed zooms and "zoom_fit", the whole desktop in the
// view), "zoom_in", "options_button" and "fullscreen_button". From
// ONE_ROW_WIDTH on the zoom buttons sit in the row itself; below it they are a
// row of their own above the controls, shown by "zoom_level" and hidden again
// by a choice. While visible, every key event it receives goes to the
// connection, wrapped in the keys bar's active modifiers.
//
// The fullscreen variant ("fullscreen_dialog") has the same controls; they hide
// TOOLBAR_HIDE_DELAY seconds after it is shown or a control was last used, and a
// tap on "toolbar_handle", a thin strip at the top, brings them back. The GUI
// moves the one viewer into the dialog it shows.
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
    QPushButton* keys_button() const { return mKeysButton; }
    KeysBar* keys_bar() const { return mKeysBar; }
    TextInput* text_input() const { return mTextInput; }
    QPushButton* zoom_level_button() const { return mZoomLevel; }
    QPushButton* zoom_fit_button() const { return mZoomFit; }
    QWidget* zoom_panel() const { return mZoomPanel; }
    QPushButton* zoom_in_button() const { return mZoomIn; }
    QPushButton* zoom_out_button() const { return mZoomOut; }
    const QList<QPushButton*>& zoom_buttons() const { return mZoomButtons; }
    QPushButton* options_button() const { return mOptions; }
    QPushButton* fullscreen_button() const { return mFullscreen; }

    // The fixed zooms of the five buttons, in their order (the same in both variants).
    static QList<double> fixed_zooms(Variant variant);
    // The zoom buttons in the row from this width on, in a row of their own below it.
    static constexpr int ONE_ROW_WIDTH = 900;
    static constexpr int TOUCH_SIZE = 48;
    static constexpr double TOOLBAR_HIDE_DELAY = 3.0;
    static constexpr int HANDLE_HEIGHT = 16;
    // Fullscreen: whether the controls are shown now.
    bool toolbar_shown() const;
    QPushButton* toolbar_handle() const { return mHandle; }

    void _canvas_input(const platform::InputEvent& event) override;

  signals:
    void options_pressed();
    // Fullscreen (in the main variant) or back to the window.
    void fullscreen_requested(bool on);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // A key for the connection, wrapped in the keys bar's active modifiers.
    void type_key(const platform::InputEvent& event);
    QPushButton* add_button(QWidget* parent, const QString& name, const QString& text,
                            const QString& tip = {});
    bool live() const;
    void show_zoom(double zoom);
    void place_zooms(bool wide);
    // Fullscreen: the controls shown (and the hide timer restarted) or hidden.
    void show_toolbar(bool on);

    Variant mVariant;
    QPointer<Connection> mConnection;
    QVBoxLayout* mLayout;
    QVBoxLayout* mRows;
    QHBoxLayout* mRow;
    bool mWide = false;
    QList<QPushButton*> mRemoteButtons;
    QPushButton* mToggleKeyboard;
    QPushButton* mZoomOut;
    QPushButton* mZoomIn;
    QList<QPushButton*> mZoomButtons;
    QPushButton* mZoomLevel;
    QPushButton* mZoomFit;
    QWidget* mZoomPanel;
    QPushButton* mKeysButton;
    KeysBar* mKeysBar;
    TextInput* mTextInput;
    QWidget* mControls;
    QPushButton* mHandle;
    platform::Timer* mHideTimer = nullptr;
    QPushButton* mOptions;
    QPushButton* mFullscreen;
};

} // namespace orvel_vnc
