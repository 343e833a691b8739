#include "text_edit_widget.h"

#include "rlib/rlib.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace oru_widgets {

namespace {
QString text_of(const QVariant& v) {
    return v.isNull() ? QString() : rlib::to_text(v);
}
} // namespace

TextEditWidget::TextEditWidget() {
    setObjectName(QStringLiteral("text_edit_widget"));
    resize(240, 160);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    mEditor = new QPlainTextEdit(this);
    mEditor->setObjectName(QStringLiteral("text_editor"));
    layout->addWidget(mEditor);
}

TextEditWidget::~TextEditWidget() = default;

void TextEditWidget::ready() {
    if (mStarted)
        return;
    mStarted = true;
    if (auto* api = tuvi::host_api_of(this))
        api->enable_widget_frame_input(this);
    const QString prefix = tuvi::widget_ports_prefix(this);
    if (!prefix.isNull() && data_router::router()) {
        mTextIn = data_router::PortHandle::input(prefix + QStringLiteral("/text"));
        mAppendIn = data_router::PortHandle::input(prefix + QStringLiteral("/append(line)"));
        mTextOut = data_router::PortHandle::output(prefix + QStringLiteral("/text"));
        if (auto* in = mTextIn.input_port())
            connect(in, &data_router::InputPort::data_changed, this,
                    [this](const QVariant&, const QVariant& v) {
                        if (!v.isNull())
                            mEditor->setPlainText(rlib::to_text(v));
                    });
        if (auto* in = mAppendIn.input_port())
            connect(in, &data_router::InputPort::data_changed, this,
                    [this](const QVariant&, const QVariant& v) {
                        if (!v.isNull())
                            append_line(v);
                    });
    }
    connect(mEditor, &QPlainTextEdit::textChanged, this, [this] {
        if (auto* out = mTextOut.output_port())
            out->put_data(mEditor->toPlainText());
    });
}

void TextEditWidget::ending() {
    if (auto* api = tuvi::host_api_of(this))
        api->disable_widget_frame_input(this);
    mTextIn.reset();
    mAppendIn.reset();
    mTextOut.reset();
}

void TextEditWidget::append_line(const QVariant& value) {
    QString line = rlib::to_text(value);
    if (!line.endsWith(QLatin1Char('\n')))
        line += QLatin1Char('\n');
    QTextCursor cursor(mEditor->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line);
    mEditor->moveCursor(QTextCursor::End);
    mEditor->ensureCursorVisible();
}

QVariant TextEditWidget::create_widget_config_string() {
    const QJsonObject o{{QStringLiteral("text"), mEditor->toPlainText()}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool TextEditWidget::load_widget_config_string(const QVariant& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8());
    if (!doc.isObject() || !doc.object().contains(QStringLiteral("text")))
        return false;
    mEditor->setPlainText(doc.object().value(QStringLiteral("text")).toString());
    return true;
}

void TextEditWidget::_widget_frame_input(const platform::InputEvent& e) {
    using E = platform::InputEvent;
    if ((e.kind != E::ScreenTouch && e.kind != E::MouseButton) || e.pressed)
        return;
    QVariant value;
    if (tuvi::dangling_data(e.is_touch() ? e.index : 0, &value))
        mEditor->setPlainText(text_of(value));
}

} // namespace oru_widgets
