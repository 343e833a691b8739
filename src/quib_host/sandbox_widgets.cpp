#include "sandbox_widgets.h"

#include "platform/end.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

namespace quib_host {

void SandboxPart::set_checked_style_sheet(QWidget* widget, const QString& sheet) {
    const QString problem =
        mPolicy ? mPolicy->style_sheet_problem(sheet) : QStringLiteral("no resource policy");
    if (!problem.isEmpty()) {
        if (mPolicy)
            mPolicy->log(QStringLiteral("style sheet of ") + widget->objectName() +
                         QStringLiteral(" not set: ") + problem);
        return;
    }
    widget->QWidget::setStyleSheet(sheet);
}

SandboxLine::SandboxLine(QWidget* parent) : SandboxFrame(parent) {
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Sunken);
}

Qt::Orientation SandboxLine::orientation() const {
    return frameShape() == QFrame::VLine ? Qt::Vertical : Qt::Horizontal;
}

void SandboxLine::set_orientation(Qt::Orientation orientation) {
    setFrameShape(orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
}

namespace {

// The parent a label's text document asks for its resources
// (QTextDocument::loadResource looks for this method on its parent).
class DocumentLoader : public QObject {
    Q_OBJECT
  public:
    DocumentLoader(ResourcePolicy* policy, QObject* parent) : QObject(parent), mPolicy(policy) {}
    Q_INVOKABLE QVariant loadResource(int type, const QUrl& name) {
        if (!mPolicy)
            return ResourcePolicy::refused(type);
        return mPolicy->load(type, name);
    }

    // Ends this loader (and the document) with the text control that used it.
    QMetaObject::Connection with_control;

  private:
    QPointer<ResourcePolicy> mPolicy;
};

} // namespace

SandboxLabel::~SandboxLabel() {
    // The loaders go with the label, as its children, the controls too.
    for (auto* loader : findChildren<DocumentLoader*>(Qt::FindDirectChildrenOnly))
        QObject::disconnect(loader->with_control);
}

void SandboxLabel::adopt_documents() const {
    // Making a loader sends this label a child event, which comes back here.
    if (mAdopting)
        return;
    const QScopedValueRollback<bool> adopting(mAdopting, true);
    auto* self = const_cast<SandboxLabel*>(this);
    const QList<QTextDocument*> docs = findChildren<QTextDocument*>();
    for (QTextDocument* doc : docs) {
        QObject* owner = doc->parent();
        if (!owner || qobject_cast<DocumentLoader*>(owner))
            continue;
        // The document stays alive as long as the text control that uses it.
        auto* loader = new DocumentLoader(policy(), self);
        doc->setParent(loader);
        loader->with_control = QObject::connect(owner, &QObject::destroyed, loader,
                                                [loader] { platform::end(loader); });
    }
}

QSize SandboxLabel::sizeHint() const {
    adopt_documents();
    return QLabel::sizeHint();
}

QSize SandboxLabel::minimumSizeHint() const {
    adopt_documents();
    return QLabel::minimumSizeHint();
}

int SandboxLabel::heightForWidth(int width) const {
    adopt_documents();
    return QLabel::heightForWidth(width);
}

bool SandboxLabel::event(QEvent* event) {
    adopt_documents();
    return QLabel::event(event);
}

SandboxHelpGuard::SandboxHelpGuard(ResourcePolicy* policy, QObject* parent)
    : QObject(parent), mPolicy(policy) {}

void SandboxHelpGuard::watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool SandboxHelpGuard::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    QString text;
    QPoint at;
    switch (event->type()) {
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        at = help->globalPos();
        if (auto* bar = qobject_cast<QTabBar*>(widget))
            text = bar->tabToolTip(bar->tabAt(help->pos()));
        else
            text = widget->toolTip();
        break;
    }
    case QEvent::WhatsThis: {
        at = static_cast<QHelpEvent*>(event)->globalPos();
        text = widget->whatsThis();
        break;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || !(key->modifiers() & Qt::ShiftModifier))
            return false;
        at = widget->mapToGlobal(widget->rect().center());
        text = widget->whatsThis();
        break;
    }
    default:
        return false;
    }
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return false;
    show_popup(widget, at, text);
    return true;
}

void SandboxHelpGuard::show_popup(QWidget* owner, const QPoint& global_pos, const QString& text) {
    if (mPopup)
        platform::end(mPopup.data());
    auto* popup = new SandboxLabel(owner, Qt::ToolTip);
    popup->setObjectName(QStringLiteral("quib_help_popup"));
    popup->set_policy(mPolicy);
    // Looks as Qt's own tooltips do.
    popup->setPalette(QToolTip::palette());
    popup->setFont(QToolTip::font());
    popup->setAutoFillBackground(true);
    popup->setFrameStyle(QFrame::Box | QFrame::Plain);
    popup->setMargin(3);
    popup->setText(text);
    popup->adjustSize();
    popup->move(global_pos + QPoint(2, 16));
    popup->show();
    mPopup = popup;
    QTimer::singleShot(10000, popup, [popup] { platform::end(popup); });
}

} // namespace quib_host

#include "sandbox_widgets.moc"
