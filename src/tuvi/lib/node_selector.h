#pragma once

#include "platform/node.h"

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace tuvi {

class ScrollerContainer;

// An entry of the node selector: a button with an icon and a label.
class NodeItem : public QPushButton {
    Q_OBJECT
  public:
    explicit NodeItem(QWidget* parent = nullptr);
    void set_icon(const QImage& icon);
    void set_text(const QString& text);
    QString get_text() const;

  private:
    QLabel* mIcon;
    QLabel* mLabel;
};

// Browses a tree of objects level by level: a row of path buttons from the root
// to the current object and a list of the current object's children. Set the
// root (set_root or set_root_path) before make_ready.
class NodeSelector : public QWidget, public platform::Node {
    Q_OBJECT
  public:
    explicit NodeSelector(QWidget* parent = nullptr);

    // An absolute path ("/root/data_router/...") in the application's tree.
    QString root_path;
    void set_root(QObject* root) { mPresetRoot = root; }

    void ready() override;

    QObject* root_object() const { return mRoot; }
    QObject* current_object() const { return mCurrent; }
    // Only the root or an object below it; lists are rebuilt at the end of the frame.
    bool go_to(QObject* obj);
    void refresh();
    void select_entry(const QString& label);

    QWidget* path_items() const { return mPathItems; }
    QWidget* entry_items() const { return mEntryItems; }

  signals:
    void node_selected(QObject* node);
    void canceled();

  private:
    void schedule_rebuild();
    void rebuild();
    QObject* resolve_root() const;

    QPointer<QObject> mPresetRoot;
    QPointer<QObject> mRoot;
    QPointer<QObject> mCurrent;
    ScrollerContainer* mPathScroller;
    ScrollerContainer* mItemsScroller;
    QWidget* mPathItems;
    QWidget* mEntryItems;
    QHBoxLayout* mPathLayout;
    QVBoxLayout* mEntryLayout;
    bool mRebuildQueued = false;
};

} // namespace tuvi
