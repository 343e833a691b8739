#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

namespace io_ports_connector {

// A path on one line: cut in the middle when it is wider than the label, so
// both its start and its port name stay readable. text() is the whole path.
class PathLabel : public QLabel {
    Q_OBJECT
  public:
    explicit PathLabel(QWidget* parent = nullptr);
    void set_path(const QString& path);
    QString path() const { return mPath; }
    // What is drawn.
    QString shown_text() const { return mShown; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void elide();
    QString mPath;
    QString mShown;
};

// One listed connection: a button that stays pressed while selected, showing
// both paths, whether each port exists and whether the connection is made.
class ConnectionItem : public QPushButton {
    Q_OBJECT
  public:
    // Height of an item, in pixels.
    static constexpr int HEIGHT = 64;

    explicit ConnectionItem(QWidget* parent = nullptr);

    void initialize(const QString& output_path, const QString& input_path, bool disabled);
    QString get_output_port_path() const { return mOutputPath; }
    QString get_input_port_path() const { return mInputPath; }
    // Output path + "->" + input path.
    QString key() const { return make_key(mOutputPath, mInputPath); }
    static QString make_key(const QString& output_path, const QString& input_path);

    bool is_connection_disabled() const { return mDisabled; }
    // Makes the connection unless disabled (quietly nothing while a port is missing).
    void activate_connection();
    void deactivate_connection();
    void toggle_connection_disabled();
    void update_markings();

  private:
    QString mOutputPath;
    QString mInputPath;
    bool mDisabled = false;
    PathLabel* mOutputLabel;
    PathLabel* mInputLabel;
    QLabel* mOutputMissing;
    QLabel* mOutputExisting;
    QLabel* mInputMissing;
    QLabel* mInputExisting;
    QLabel* mActive;
    QLabel* mInactive;
    QLabel* mDisabledMark;
};

} // namespace io_ports_connector
