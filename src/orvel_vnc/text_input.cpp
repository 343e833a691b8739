#include "text_input.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QPointer>

namespace orvel_vnc {

TextInput::TextInput(QObject* parent) : QObject(parent) {}

TextInput::~TextInput() {
    if (mActive && qApp)
        qApp->removeEventFilter(this);
}

void TextInput::set_active(bool on) {
    if (on == mActive)
        return;
    mActive = on;
    QInputMethod* im = QGuiApplication::inputMethod();
    if (on) {
        qApp->installEventFilter(this);
        im->update(Qt::ImQueryAll);
        im->show();
    } else {
        qApp->removeEventFilter(this);
        im->hide();
        im->update(Qt::ImQueryAll);
    }
    emit active_changed(on);
}

QList<platform::InputEvent> TextInput::commit_keys(const QString& text) {
    QList<platform::InputEvent> keys;
    for (char32_t c : text.toUcs4()) {
        platform::InputEvent e;
        e.kind = platform::InputEvent::Key;
        e.device = -1;
        e.text = QString::fromUcs4(&c, 1);
        e.pressed = true;
        keys << e;
        e.pressed = false;
        keys << e;
    }
    return keys;
}

bool TextInput::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::InputMethodQuery) {
        auto* q = static_cast<QInputMethodQueryEvent*>(event);
        for (uint bit = 1; bit != 0 && bit <= uint(Qt::ImQueryAll); bit <<= 1) {
            const auto query = Qt::InputMethodQuery(bit);
            if (!(q->queries() & query))
                continue;
            switch (query) {
            case Qt::ImEnabled:
                q->setValue(query, true);
                break;
            case Qt::ImHints:
                q->setValue(query, int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase));
                break;
            case Qt::ImSurroundingText:
            case Qt::ImCurrentSelection:
            case Qt::ImTextBeforeCursor:
            case Qt::ImTextAfterCursor:
                q->setValue(query, QString());
                break;
            case Qt::ImCursorPosition:
            case Qt::ImAnchorPosition:
                q->setValue(query, 0);
                break;
            default:
                break;
            }
        }
        q->accept();
        return true;
    }
    if (event->type() == QEvent::InputMethod) {
        auto* ime = static_cast<QInputMethodEvent*>(event);
        const QString text = ime->commitString();
        event->accept();
        if (text.isEmpty() || !on_key)
            return true;
        // A key may end this (the task closing): the filter stops with it.
        QPointer<TextInput> self(this);
        for (const platform::InputEvent& key : commit_keys(text)) {
            on_key(key);
            if (!self)
                break;
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvel_vnc
