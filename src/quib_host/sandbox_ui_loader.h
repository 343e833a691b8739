#pragma once

#include <QLabel>
#include <QStringList>
#include <QUiLoader>

namespace quib_host {

// A label whose links never open anything outside the quib: a link click only
// emits linkActivated, whatever the form or the script sets.
class SandboxLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool openExternalLinks READ openExternalLinks WRITE keep_links_inside)
  public:
    using QLabel::QLabel;
    void keep_links_inside(bool) {}
};

// A form loader that never loads a plugin and creates only the allowlisted
// classes (form_check.h): whatever else it is asked to create is refused and
// listed in refused(). Labels are SandboxLabels.
class SandboxUiLoader : public QUiLoader {
  public:
    explicit SandboxUiLoader(QObject* parent = nullptr);

    QWidget* createWidget(const QString& class_name, QWidget* parent = nullptr,
                          const QString& name = QString()) override;
    QLayout* createLayout(const QString& class_name, QObject* parent = nullptr,
                          const QString& name = QString()) override;

    const QStringList& refused() const { return mRefused; }

  private:
    QStringList mRefused;
};

} // namespace quib_host
