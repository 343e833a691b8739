#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>

namespace remote_connector {

// The widgets of type T in a layout, in layout order.
template <class T> QList<T*> layout_widgets(const QLayout* layout) {
    QList<T*> out;
    for (int i = 0; i < layout->count(); ++i)
        if (auto* w = qobject_cast<T*>(layout->itemAt(i)->widget()))
            out << w;
    return out;
}

} // namespace remote_connector
