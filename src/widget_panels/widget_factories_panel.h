#pragma once

#include <QList>
#include <QPushButton>
#include <QWidget>

namespace tuvi {
class ScrollerContainer;
}

namespace widget_panels {

// A button standing for one factory task; its text is the product name.
class WidgetFactoryItem : public QPushButton {
    Q_OBJECT
  public:
    explicit WidgetFactoryItem(QWidget* parent = nullptr);
    void set_widget_factory_task_id(int id);
    int get_widget_factory_task_id() const { return mTaskId; }

  private:
    int mTaskId = -1;
};

// The list of factories to choose a widget from.
class WidgetFactoriesPanel : public QWidget {
    Q_OBJECT
  public:
    explicit WidgetFactoriesPanel(QWidget* parent = nullptr);

    // Rebuilds the list: one item per id whose task still exists, in order.
    void update_available_widgets(const QList<int>& task_ids);
    QList<WidgetFactoryItem*> items() const;
    QWidget* list() const { return mList; }
    QPushButton* cancel_button() const { return mCancel; }

  signals:
    void item_selected(widget_panels::WidgetFactoryItem* item);
    void cancelled();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    tuvi::ScrollerContainer* mScroller;
    QWidget* mList;
    QPushButton* mCancel;
};

} // namespace widget_panels
