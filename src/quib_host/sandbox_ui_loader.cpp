#include "sandbox_ui_loader.h"

#include "form_check.h"

#include <QHash>
#include <QLayout>

#include <functional>

namespace quib_host {

namespace {

using Make = std::function<QWidget*(QWidget*)>;

template <typename T> Make maker() {
    return [](QWidget* parent) { return new T(parent); };
}

const QHash<QString, Make>& makers() {
    static const QHash<QString, Make> table = {
        {QStringLiteral("QWidget"), maker<SandboxWidget>()},
        {QStringLiteral("QFrame"), maker<SandboxFrame>()},
        {QStringLiteral("Line"), maker<SandboxLine>()},
        {QStringLiteral("QGroupBox"), maker<SandboxGroupBox>()},
        {QStringLiteral("QTabWidget"), maker<SandboxTabWidget>()},
        {QStringLiteral("QStackedWidget"), maker<SandboxStackedWidget>()},
        {QStringLiteral("QLabel"), maker<SandboxLabel>()},
        {QStringLiteral("QPushButton"), maker<SandboxPushButton>()},
        {QStringLiteral("QToolButton"), maker<SandboxToolButton>()},
        {QStringLiteral("QRadioButton"), maker<SandboxRadioButton>()},
        {QStringLiteral("QCheckBox"), maker<SandboxCheckBox>()},
        {QStringLiteral("QSlider"), maker<SandboxSlider>()},
        {QStringLiteral("QDial"), maker<SandboxDial>()},
        {QStringLiteral("QSpinBox"), maker<SandboxSpinBox>()},
        {QStringLiteral("QDoubleSpinBox"), maker<SandboxDoubleSpinBox>()},
        {QStringLiteral("QComboBox"), maker<SandboxComboBox>()},
        {QStringLiteral("QLineEdit"), maker<SandboxLineEdit>()},
        {QStringLiteral("QProgressBar"), maker<SandboxProgressBar>()}};
    return table;
}

} // namespace

SandboxUiLoader::SandboxUiLoader(ResourcePolicy* policy, QObject* parent)
    : QUiLoader(parent), mPolicy(policy) {
    clearPluginPaths();
    setLanguageChangeEnabled(false);
    setTranslationEnabled(false);
}

QWidget* SandboxUiLoader::createWidget(const QString& class_name, QWidget* parent,
                                       const QString& name) {
    const auto make = makers().constFind(class_name);
    if (!is_allowed_form_class(class_name) || make == makers().constEnd()) {
        mRefused << class_name;
        return nullptr;
    }
    QWidget* widget = (*make)(parent);
    widget->setObjectName(name);
    if (auto* part = dynamic_cast<SandboxPart*>(widget))
        part->set_policy(mPolicy);
    return widget;
}

QLayout* SandboxUiLoader::createLayout(const QString& class_name, QObject* parent,
                                       const QString& name) {
    if (!is_allowed_form_class(class_name)) {
        mRefused << class_name;
        return nullptr;
    }
    return QUiLoader::createLayout(class_name, parent, name);
}

} // namespace quib_host
