#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <QWidget>

namespace remote_connector {

// Opens url through the core of this process; when no handler takes it, logs
// that from `source` and answers false.
bool open_through_core(QObject* source, const QString& url);

// The face of an entry: its icon above up to three lines of its text, drawn
// pressed while the entry is selected.
class EntryButton : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int HEIGHT = 80;
    static constexpr int ICON_SIZE = 28;
    static constexpr int LABEL_PIXEL_SIZE = 10;

    explicit EntryButton(QWidget* parent = nullptr);
    void set_icon_image(const QImage& icon);
    QImage icon_image() const { return mIcon; }
    // The pressed look (not the button's own down state).
    void set_shown_pressed(bool on);
    bool shown_pressed() const { return mShownPressed; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage mIcon;
    bool mShownPressed = false;
};

// One discovered service: an icon and a label on a button; it holds the URL and
// the description. Its child "button" emits `selected` when pressed.
class InterfaceWidget : public QWidget {
    Q_OBJECT
  public:
    explicit InterfaceWidget(QWidget* parent = nullptr);

    void set_url(const QString& url) { mUrl = url; }
    QString url() const { return mUrl; }
    void set_icon(const QImage& icon);
    void set_text(const QString& text);
    QString text() const;
    void set_desc(const QString& desc) { mDesc = desc; }
    QString get_desc() const { return mDesc; }
    void set_pressed(bool on);
    bool pressed() const;
    EntryButton* button() const { return mButton; }

    // Opens the URL through the core; false when no handler took it.
    bool activate();

  signals:
    void selected();

  private:
    EntryButton* mButton;
    QString mUrl;
    QString mDesc;
};

} // namespace remote_connector
