#pragma once

#include "tuvi/lib/node_selector.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QLabel;
class QPushButton;

namespace oru_widgets {

// The port widget's configuration GUI: picks a port with a node selector.
class IoPortConfigGui : public QWidget {
    Q_OBJECT
  public:
    explicit IoPortConfigGui(QWidget* parent = nullptr);

    // Shows the picked port and configures the widget (through "widget_root_node").
    void configure(int port_type, const QString& port_path, const QString& icon_path);
    // False for a null or empty text, no JSON object, or a missing key.
    bool load_widget_config_string(const QVariant& text);
    // Shows a new selector over the output tree (true) or the input tree.
    void show_selector(bool output);
    tuvi::NodeSelector* selector() const { return mSelector; }
    void choose(QObject* node);

    QLabel* port_path_label() const { return mPathLabel; }

  private:
    void close_selector();

    QLabel* mPortIcon;
    QLabel* mPathLabel;
    QPushButton* mOutputButton;
    QPushButton* mInputButton;
    QLabel* mTypeInput;
    QLabel* mTypeOutput;
    QPointer<tuvi::NodeSelector> mSelector;
};

} // namespace oru_widgets
