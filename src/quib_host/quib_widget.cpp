#include "quib_widget.h"

#include <QVBoxLayout>

namespace quib_host {

QuibWidget::QuibWidget(QWidget* content) : mContent(content) {
    setObjectName(content && !content->objectName().isEmpty() ? content->objectName()
                                                              : QStringLiteral("quib_widget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("main_canvas"));
    layout->addWidget(main);
    auto* inner = new QVBoxLayout(main);
    inner->setContentsMargins(0, 0, 0, 0);
    if (content) {
        const QSize size =
            content->size().expandedTo(content->sizeHint()).expandedTo(QSize(48, 48));
        content->setParent(main);
        inner->addWidget(content);
        content->show();
        resize(size);
    } else {
        resize(96, 96);
    }
}

} // namespace quib_host
