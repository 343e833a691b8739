#pragma once

#include "platform/engine.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace widget_panels {

class HostsModule;

// What a list screen lists: its names and texts, the folder of the host files
// and the list file (both below the user data directory), and the label of a
// new host (followed by its id).
struct HostListKind {
    QString gui_name;
    QString title;
    QString config_dir;
    QString config_file;
    QString label_prefix;
    QString rename_note;
    // Shown while the list is empty.
    QString empty_hint;
};
// Widget panels: "etc/widget_panels.d" and "etc/widget_panels.conf".
HostListKind panel_list_kind();

// The main screen: the list of hosts and the buttons new, rename, toggle and
// remove. The list is kept in its list file.
class WidgetPanelsMainGui : public QWidget {
    Q_OBJECT
  public:
    static inline const QString PANELS_CONFIG_DIR = QStringLiteral("etc/widget_panels.d");
    static inline const QString CONFIG_FILE_PATH = QStringLiteral("etc/widget_panels.conf");
    static constexpr qint64 MAX_FILE_SIZE = 1024 * 1024;

    explicit WidgetPanelsMainGui(QWidget* parent = nullptr);
    explicit WidgetPanelsMainGui(const HostListKind& kind, QWidget* parent = nullptr);

    // Keeps the module, makes the hosts' folder and loads the list.
    void initialize(HostsModule* module);

    QList<QPushButton*> items() const;
    QPushButton* item(const QString& id) const;
    QPushButton* selected_item() const { return mSelected; }
    QPushButton* button(const QString& name) const;
    QWidget* rename_dialog() const { return mRenameDialog; }
    QLineEdit* rename_edit() const { return mRenameEdit; }
    QLabel* empty_hint() const { return mEmptyHint; }

    static constexpr double UNDO_TIME = 5.0;

    // Adds a panel (labelled `label`, or by its id) and gives its id.
    QString new_panel(const QString& label = QString());
    // Removes the selected item; Undo brings it back for UNDO_TIME seconds.
    void remove_selected();
    void undo_remove();
    // Opens the rename dialog for the selected panel; apply_rename takes its text.
    void rename_selected();
    void apply_rename();
    void toggle_selected();
    void press_item(QPushButton* item);
    // False (and an error in the log) when the list could not be written.
    bool save_list();

  private:
    void load_list();
    // Rename and Remove act on the selection: enabled only with one.
    void update_selection_buttons();
    void drop_undo();
    QPushButton* add_item(const QString& id, const QString& label, bool disabled);
    void mark_disabled(QPushButton* item, bool disabled);
    void update_hint();
    // Shows the item's host with its kept port prefix (none: a new one) and keeps
    // the prefix it got.
    void show(QPushButton* item, const QString& prefix, bool shown);

    HostListKind mKind;
    QPointer<HostsModule> mModule;
    QWidget* mItems;
    QVBoxLayout* mItemsLayout;
    QLabel* mEmptyHint;
    QPointer<QPushButton> mSelected;
    // The item Remove took last, while Undo is offered.
    struct Removed {
        QString id, label, prefix;
        bool disabled = false;
        int index = 0;
    };
    std::optional<Removed> mRemoved;
    platform::Timer* mUndoTimer;
    QWidget* mRenameDialog;
    QLineEdit* mRenameEdit;
    QMap<QString, QPushButton*> mButtons;
};

} // namespace widget_panels
