#include "settings_form.h"

#include "tuvi/lib/canvas_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

namespace oru_widgets {

namespace cs = tuvi::canvas_style;

SettingsForm::SettingsForm(const QList<SettingField>& fields, QWidget* parent)
    : QWidget(parent), mFields(fields) {
    setObjectName(QStringLiteral("config_gui"));
    resize(480, 480);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QWidget { color: %1; background: %2; font-size: 16px; }"
                                 "QLineEdit, QComboBox { background: %3; border: 1px solid %4;"
                                 " min-height: %5px; padding: 0 6px; }")
                      .arg(cs::css(cs::TEXT), cs::css(cs::BACKGROUND), cs::css(cs::FIELD),
                           cs::css(cs::BORDER))
                      .arg(cs::MIN_CONTROL_HEIGHT));
    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setVerticalSpacing(8);
    for (const SettingField& f : mFields) {
        QWidget* editor = nullptr;
        const QString key = f.key;
        switch (f.kind) {
        case SettingField::Bool: {
            auto* box = new QCheckBox(this);
            box->setMinimumHeight(cs::MIN_CONTROL_HEIGHT);
            connect(box, &QCheckBox::toggled, this, [this, key](bool on) { edited(key, on); });
            editor = box;
            break;
        }
        case SettingField::Choice: {
            auto* combo = new QComboBox(this);
            combo->addItems(f.choices);
            connect(combo, &QComboBox::currentTextChanged, this,
                    [this, key](const QString& t) { edited(key, t); });
            editor = combo;
            break;
        }
        default: {
            auto* line = new QLineEdit(this);
            const SettingField::Kind kind = f.kind;
            connect(line, &QLineEdit::editingFinished, this, [this, key, kind, line] {
                const QString t = line->text();
                if (kind == SettingField::Text) {
                    edited(key, t);
                    return;
                }
                bool ok = false;
                const double d = t.trimmed().toDouble(&ok);
                if (!ok || !std::isfinite(d)) {
                    load(mSettings); // back to what holds
                    return;
                }
                edited(key,
                       kind == SettingField::Integer ? QVariant(int(std::lround(d))) : QVariant(d));
            });
            editor = line;
            break;
        }
        }
        editor->setObjectName(key);
        mEditors.insert(key, editor);
        layout->addRow(f.label, editor);
    }
}

void SettingsForm::load(const QVariantMap& settings) {
    mSettings = settings;
    mLoading = true;
    for (const SettingField& f : mFields) {
        QWidget* e = mEditors.value(f.key);
        const QVariant v = settings.value(f.key);
        if (auto* box = qobject_cast<QCheckBox*>(e))
            box->setChecked(v.toBool());
        else if (auto* combo = qobject_cast<QComboBox*>(e))
            combo->setCurrentText(v.toString());
        else if (auto* line = qobject_cast<QLineEdit*>(e))
            line->setText(v.toString());
    }
    mLoading = false;
}

void SettingsForm::edited(const QString& key, const QVariant& value) {
    if (mLoading)
        return;
    mSettings.insert(key, value);
    if (changed)
        changed(mSettings);
}

} // namespace oru_widgets
