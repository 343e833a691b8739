#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QPainter;

namespace quib_host {

// A progress ring: a disc whose radius grows with the progress, and a red
// circle at the progress of every recorded error.
class LoadingRing : public QObject {
    Q_OBJECT
  public:
    static constexpr int ERROR_SEGMENTS = 32;

    LoadingRing(const QString& name, const QColor& color, QObject* parent);

    QColor color() const { return mColor; }
    void set_color(const QColor& color);
    // Clamped to 0..1.
    void set_progress(double fraction);
    double get_progress() const { return mProgress; }
    // Records the current progress.
    void add_error();
    const QList<double>& errors() const { return mErrors; }
    void clear();
    // Centred in `rect`, of diameter rect.width().
    void paint(QPainter& painter, const QRectF& rect) const;

  signals:
    void changed();

  private:
    QColor mColor;
    double mProgress = 0.0;
    QList<double> mErrors;
};

// The spinning emblem "quib_host" with its two rings and the connection marks
// standing evenly around it.
class Emblem : public QWidget {
    Q_OBJECT
  public:
    explicit Emblem(QWidget* parent);

    LoadingRing* download_ring() const { return mDownload; }
    LoadingRing* unpacking_ring() const { return mUnpacking; }
    QObject* connections() const { return mConnections; }
    // The angles of the marks under "connections", in order.
    QList<double> connection_angles() const;
    double angle() const { return mAngle; }
    void set_angle(double radians);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    LoadingRing* mDownload = nullptr;
    LoadingRing* mUnpacking = nullptr;
    QObject* mConnections = nullptr;
    double mAngle = 0.0;
};

// The host's screen before a quib runs: the emblem, a line saying what goes on,
// and, when a package has arrived, the question whether to run it.
class StatusScreen : public QWidget {
    Q_OBJECT
  public:
    static constexpr double EMBLEM_SPEED = 2.5; // radians per second

    explicit StatusScreen(QWidget* parent = nullptr);

    void set_quib_download_progress(double fraction);
    void set_quib_unpacking_progress(double fraction);
    // Both rings record an error.
    void add_error();
    void set_connection_count(int n);
    int connection_count() const;
    // One fixed step: the emblem turns by -EMBLEM_SPEED * delta.
    void turn(double delta);
    void reset_progress();

    void set_text(const QString& text);
    QString text() const;
    // "retry_button", under the text.
    void set_retry_shown(bool shown);
    bool retry_shown() const;
    QPushButton* retry_button() const { return mRetry; }

    // Asks whether to run the package that came from `address` (named `host`).
    void show_confirmation(const QString& address, const QString& host, qint64 size, int files);
    void hide_confirmation();
    bool confirmation_shown() const;
    QString confirmation_text() const;
    QPushButton* run_button() const { return mRun; }
    QPushButton* dont_run_button() const { return mDontRun; }

    Emblem* emblem() const { return mEmblem; }

  signals:
    void run_pressed();
    void dont_run_pressed();
    void retry_pressed();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Emblem* mEmblem = nullptr;
    QLabel* mText = nullptr;
    QPushButton* mRetry = nullptr;
    QWidget* mConfirmation = nullptr;
    QLabel* mQuestion = nullptr;
    QPushButton* mRun = nullptr;
    QPushButton* mDontRun = nullptr;
};

// "512 bytes", "1.5 KiB", "2.0 MiB".
QString size_text(qint64 bytes);

} // namespace quib_host
