#pragma once

#include "keys_layout.h"
#include "platform/input_event.h"
#include "sticky_modifiers.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QPushButton;
class QScrollArea;

namespace orvel_vnc {

class Connection;

// A scrolling row of keys the touch keyboards lack ("key_" and the label):
// keys and macros go to the connection as keysyms, each press with its
// release; the modifiers are sticky (see StickyModifiers) and shown checked
// while latched, checked and bold while locked. Keys typed on a keyboard are
// wrapped in the active modifiers too (before_key, after_key).
class KeysBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int KEY_SIZE = 48;
    static constexpr int KEY_PADDING = 8;

    explicit KeysBar(QWidget* parent = nullptr);

    void initialize(Connection* connection);
    void set_keys(const QList<KeyDef>& keys);
    const QList<KeyDef>& keys() const { return mKeys; }
    QPushButton* key_button(const QString& label) const;
    const StickyModifiers& modifiers() const { return mModifiers; }

    // A keyboard key on its way to the connection: the active modifiers go
    // down before its press and up after its release.
    void before_key(const platform::InputEvent& event);
    void after_key(const platform::InputEvent& event);
    // Sends what a typed key's modifiers still owe and turns every modifier off.
    void release();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void tapped(int index);
    void send(const QList<KeyStep>& steps);
    void refresh();
    void fit_labels();

    QPointer<Connection> mConnection;
    QScrollArea* mScroll;
    QWidget* mRow = nullptr;
    QList<KeyDef> mKeys;
    QList<QPushButton*> mButtons;
    StickyModifiers mModifiers;
    QList<KeyStep> mOwed; // releases owed after the typed key held now
    int mWrappedKey = 0;
};

} // namespace orvel_vnc
