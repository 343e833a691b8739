#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace remote_connector {

class InterfaceWidget;

// One host: a header with its name and icon over a grid of entries.
// Children: VBoxContainer/header/host, VBoxContainer/header/icon,
// VBoxContainer/interface_widgets.
class InterfaceWidgetContainer : public QWidget {
    Q_OBJECT
  public:
    static constexpr int DEFAULT_COLUMNS = 4;
    static constexpr int HOST_ICON_SIZE = 24;

    explicit InterfaceWidgetContainer(const QString& name, QWidget* parent = nullptr);

    InterfaceWidget* add_interface_widget();
    QList<InterfaceWidget*> entries() const { return mEntries; }

    void set_host_name(const QString& name);
    QString host_name() const;
    void set_host_icon(const QImage& icon);
    void set_host_color(const QColor& color);
    QColor host_color() const { return mColor; }
    // The header icon as shown: the host icon tinted with the host colour.
    QImage shown_icon() const { return mShownIcon; }

    int columns() const { return mColumns; }
    void set_columns(int columns);

    // The icon multiplied channel by channel with the colour (alpha kept).
    static QImage tint(const QImage& icon, const QColor& color);

  private:
    void refresh_icon();
    void place_entries();

    QLabel* mHost;
    QLabel* mIcon;
    QWidget* mGrid;
    QGridLayout* mGridLayout;
    QList<InterfaceWidget*> mEntries;
    QImage mHostIcon;
    QImage mShownIcon;
    QColor mColor{Qt::white};
    int mColumns = DEFAULT_COLUMNS;
};

} // namespace remote_connector
