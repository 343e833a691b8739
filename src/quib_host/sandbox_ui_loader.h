#pragma once

#include "sandbox_widgets.h"

#include <QStringList>
#include <QUiLoader>

namespace quib_host {

// A form loader that never loads a plugin and creates only the allowlisted
// classes (form_check.h): whatever else it is asked to create is refused and
// listed in refused(). Every widget is a sandboxed one (sandbox_widgets.h)
// answering to policy.
class SandboxUiLoader : public QUiLoader {
  public:
    explicit SandboxUiLoader(ResourcePolicy* policy = nullptr, QObject* parent = nullptr);

    QWidget* createWidget(const QString& class_name, QWidget* parent = nullptr,
                          const QString& name = QString()) override;
    QLayout* createLayout(const QString& class_name, QObject* parent = nullptr,
                          const QString& name = QString()) override;

    const QStringList& refused() const { return mRefused; }

  private:
    ResourcePolicy* mPolicy;
    QStringList mRefused;
};

} // namespace quib_host
