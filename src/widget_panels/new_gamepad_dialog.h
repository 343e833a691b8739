#pragma once

#include "gamepad_layouts.h"
#include "gamepad_maker.h"
#include "gamepad_memory.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QPushButton;

namespace widget_panels {

class HostsModule;
class WidgetPanelsMainGui;

// "New gamepad" on the panel list: asks for a vJoy controller (or later) and a
// layout, then makes a panel named after the layout with its widgets placed and
// their connections kept, and remembers it for the controller. It lies over the
// list while open.
class NewGamepadDialog : public QWidget {
    Q_OBJECT
  public:
    // Adds the "New gamepad" button and the dialog to the list screen.
    static NewGamepadDialog* attach(WidgetPanelsMainGui* gui, HostsModule* module);

    // Lists the controllers and layouts of now and shows the dialog.
    void open();
    void close_dialog();
    // Makes the panel with the chosen controller and layout; its id, or a null
    // string when nothing was made.
    QString make();

    QPushButton* open_button() const { return mOpenButton; }
    QList<QPushButton*> controller_buttons() const;
    QList<QPushButton*> layout_buttons() const;
    QPushButton* button(const QString& name) const;
    QLabel* errors_label() const { return mErrors; }
    const QList<GamepadLayout>& layouts() const { return mLayouts; }
    GamepadMemory* memory() const { return mMemory; }

  private:
    NewGamepadDialog(WidgetPanelsMainGui* gui, HostsModule* module);
    void set_list_shown(bool shown);

    QPointer<WidgetPanelsMainGui> mGui;
    QPointer<HostsModule> mModule;
    QPushButton* mOpenButton = nullptr;
    QWidget* mControllers;
    QGridLayout* mControllersLayout;
    QButtonGroup* mControllerGroup;
    QWidget* mLayoutsBox;
    QGridLayout* mLayoutsLayout;
    QButtonGroup* mLayoutGroup;
    QLabel* mErrors;
    QPushButton* mMake;
    QPushButton* mCancel;
    GamepadMemory* mMemory;
    QList<VjoyTarget> mTargets;
    QList<GamepadLayout> mLayouts;
};

} // namespace widget_panels
