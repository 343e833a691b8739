#pragma once

#include "platform/input_event.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace orvel_vnc {

// The remote desktop as the client of the platform's text input method (a
// phone's keyboard, an on-screen keyboard plugin, a desktop's composer).
// While active it answers the input method's queries for whatever has the
// focus (input accepted, no prediction, no automatic capitals, no
// surrounding text) and types committed text: each character becomes a key
// press and release handed to `on_key`. Pre-edit text is the input method's
// own until it is committed.
class TextInput : public QObject {
    Q_OBJECT
  public:
    explicit TextInput(QObject* parent = nullptr);
    ~TextInput() override;

    // Shows the input panel (QInputMethod::show) when on, hides it when off.
    void set_active(bool on);
    bool active() const { return mActive; }

    // The key events that type `text`: a press and a release per character
    // (code point), the character as the event's text and no key code.
    static QList<platform::InputEvent> commit_keys(const QString& text);

    std::function<void(const platform::InputEvent&)> on_key;

  signals:
    void active_changed(bool on);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool mActive = false;
};

} // namespace orvel_vnc
