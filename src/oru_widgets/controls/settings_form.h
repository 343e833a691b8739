#pragma once

#include "control_widget.h"

#include <QWidget>
#include <functional>

namespace oru_widgets {

// A control's settings screen: one row per field; every edit hands the whole
// settings map to `changed`.
class SettingsForm : public QWidget {
    Q_OBJECT
  public:
    SettingsForm(const QList<SettingField>& fields, QWidget* parent = nullptr);
    void load(const QVariantMap& settings);
    QVariantMap settings() const { return mSettings; }
    // The editor of a field (tests set values through it).
    QWidget* editor(const QString& key) const { return mEditors.value(key); }

    std::function<void(const QVariantMap&)> changed;

  private:
    void edited(const QString& key, const QVariant& value);

    QList<SettingField> mFields;
    QVariantMap mSettings;
    QHash<QString, QWidget*> mEditors;
    bool mLoading = false;
};

} // namespace oru_widgets
