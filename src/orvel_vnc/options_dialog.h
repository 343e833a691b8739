#pragma once

#include "rfb_encodings.h"
#include "vnc_settings.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvel_vnc {

class Connection;

// "pointer_speed_multiplier": confirming the entry sets the connection's
// multiplier and returns to the main dialog, as does "back_button"; text that
// is not a number from 1 to 100 is refused, and "multiplier_error" says so.
// The encoding options apply at once (the server is told) and are saved for
// the host: "preferred_encoding" is a row of five buttons (Auto, Tight, ZRLE,
// Hextile, Raw); "jpeg_quality" (off, 0..9) and "compression_level" (server
// default, 0..9) are steppers with "minus" and "plus" buttons around a
// "value" label. While Auto is chosen the Auto rule decides about JPEG: the
// JPEG stepper is disabled and shows "Auto: off" or "Auto: " and the quality.
// "touch_mode" is a row of three buttons (Classic, Direct, Touchpad): the
// choice applies at once and is saved for the host, as does "view_only".
class OptionsDialog : public QWidget {
    Q_OBJECT
  public:
    explicit OptionsDialog(QWidget* parent = nullptr);

    // Shows and sets this connection's options; null: none.
    void initialize(Connection* connection);

    QLineEdit* pointer_speed_multiplier() const { return mMultiplier; }
    QLabel* multiplier_error() const { return mMultiplierError; }
    static constexpr double MIN_MULTIPLIER = 1.0;
    static constexpr double MAX_MULTIPLIER = 100.0;
    QPushButton* back_button() const { return mBack; }
    // In the order Auto, Tight, ZRLE, Hextile, Raw.
    QList<QPushButton*> encoding_buttons() const { return mEncodingButtons; }
    struct Stepper {
        QWidget* box = nullptr;
        QPushButton* minus = nullptr;
        QPushButton* plus = nullptr;
        QLabel* value = nullptr;
    };
    const Stepper& jpeg_quality() const { return mJpeg; }
    const Stepper& compression_level() const { return mLevel; }
    // What the controls show.
    EncodingPrefs shown_prefs() const { return mPrefs; }
    // In the order Classic, Direct, Touchpad.
    QList<QPushButton*> touch_mode_buttons() const { return mTouchButtons; }
    // Shows this mode as chosen (without announcing it).
    void show_touch_mode(TouchMode mode);
    // "view_only": checked while nothing of the user's goes to the server.
    QPushButton* view_only_button() const { return mViewOnly; }

  signals:
    // Encoding preferences chosen: for the connection, and to be saved.
    void encoding_prefs_chosen(const orvel_vnc::EncodingPrefs& prefs);
    void touch_mode_chosen(orvel_vnc::TouchMode mode);
    void view_only_chosen(bool on);
    // Back to the viewer.
    void back_requested();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void back();
    Stepper make_stepper(const QString& name);
    // Shows these preferences; with `apply` also announces them.
    void set_prefs(const EncodingPrefs& prefs, bool apply);
    bool live() const;

    QPointer<Connection> mConnection;
    QLineEdit* mMultiplier;
    QLabel* mMultiplierError;
    QPushButton* mBack;
    QButtonGroup* mEncodingGroup;
    QList<QPushButton*> mEncodingButtons;
    QButtonGroup* mTouchGroup;
    QList<QPushButton*> mTouchButtons;
    QPushButton* mViewOnly;
    Stepper mJpeg, mLevel;
    EncodingPrefs mPrefs;
};

} // namespace orvel_vnc
