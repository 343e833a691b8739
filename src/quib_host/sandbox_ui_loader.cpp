#include "sandbox_ui_loader.h"

#include "form_check.h"

#include <QLayout>

namespace quib_host {

SandboxUiLoader::SandboxUiLoader(QObject* parent) : QUiLoader(parent) {
    clearPluginPaths();
    setLanguageChangeEnabled(false);
    setTranslationEnabled(false);
}

QWidget* SandboxUiLoader::createWidget(const QString& class_name, QWidget* parent,
                                       const QString& name) {
    if (!is_allowed_form_class(class_name)) {
        mRefused << class_name;
        return nullptr;
    }
    if (class_name == QLatin1String("QLabel")) {
        auto* label = new SandboxLabel(parent);
        label->setObjectName(name);
        return label;
    }
    return QUiLoader::createWidget(class_name, parent, name);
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
