#include "node_selector.h"

#include "canvas_style.h"
#include "data_router/data_router.h"
#include "platform/end.h"
#include "platform/engine.h"
#include "scroller.h"
#include "tuvi/tuvi.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace tuvi {

namespace {
constexpr int ENTRY_WIDTH = 200;
constexpr int ENTRY_HEIGHT = canvas_style::MIN_CONTROL_HEIGHT;
constexpr int PATH_BUTTON_MIN = canvas_style::MIN_CONTROL_HEIGHT;

bool is_at_or_below(const QObject* obj, const QObject* root) {
    for (const QObject* o = obj; o; o = o->parent())
        if (o == root)
            return true;
    return false;
}

void fit_to_layout(QWidget* w) {
    w->resize(w->sizeHint());
}
} // namespace

NodeItem::NodeItem(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("node_item"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(8);
    mIcon = new QLabel(this);
    mIcon->setObjectName(QStringLiteral("icon"));
    mIcon->setFixedSize(32, 32);
    mIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    mLabel = new QLabel(this);
    mLabel->setObjectName(QStringLiteral("label"));
    mLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(mIcon);
    row->addWidget(mLabel, 1);
}

void NodeItem::set_icon(const QImage& icon) {
    if (!icon.isNull())
        mIcon->setPixmap(QPixmap::fromImage(icon));
}

void NodeItem::set_text(const QString& text) {
    mLabel->setText(text);
}
QString NodeItem::get_text() const {
    return mLabel->text();
}

NodeSelector::NodeSelector(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("node_selector"));
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    auto* refresh_button = new QPushButton(tr("Refresh"), this);
    refresh_button->setObjectName(QStringLiteral("refresh_button"));
    refresh_button->setMinimumSize(80, canvas_style::MIN_CONTROL_HEIGHT);
    auto* cancel_button = new QPushButton(tr("Cancel"), this);
    cancel_button->setObjectName(QStringLiteral("cancel_button"));
    cancel_button->setMinimumSize(80, canvas_style::MIN_CONTROL_HEIGHT);

    auto* path_holder = new QWidget(this);
    path_holder->setObjectName(QStringLiteral("current_node_path"));
    auto* ph = new QHBoxLayout(path_holder);
    ph->setContentsMargins(0, 0, 0, 0);
    mPathScroller = new ScrollerContainer(path_holder);
    mPathScroller->setObjectName(QStringLiteral("scroller"));
    mPathScroller->setMinimumHeight(PATH_BUTTON_MIN);
    ph->addWidget(mPathScroller);
    mPathItems = new QWidget;
    mPathItems->setObjectName(QStringLiteral("items"));
    mPathLayout = new QHBoxLayout(mPathItems);
    mPathLayout->setContentsMargins(0, 0, 0, 0);
    mPathLayout->setSpacing(2);
    mPathScroller->set_content(mPathItems);

    bar->addWidget(path_holder, 1);
    bar->addWidget(refresh_button);
    bar->addWidget(cancel_button);
    top->addLayout(bar);

    mItemsScroller = new ScrollerContainer(this);
    mItemsScroller->setObjectName(QStringLiteral("items_scroller"));
    mEntryItems = new QWidget;
    mEntryItems->setObjectName(QStringLiteral("items"));
    mEntryLayout = new QVBoxLayout(mEntryItems);
    mEntryLayout->setContentsMargins(0, 0, 0, 0);
    mEntryLayout->setSpacing(2);
    mItemsScroller->set_content(mEntryItems);
    top->addWidget(mItemsScroller, 1);

    connect(refresh_button, &QPushButton::clicked, this, &NodeSelector::refresh);
    connect(cancel_button, &QPushButton::clicked, this, &NodeSelector::canceled);
}

QObject* NodeSelector::resolve_root() const {
    if (mPresetRoot)
        return mPresetRoot;
    if (root_path.isEmpty() || !root_path.startsWith(QLatin1Char('/')))
        return nullptr;
    QObject* top = Tuvi::instance();
    while (top && top->parent())
        top = top->parent();
    if (!top)
        return nullptr;
    const QString rel = root_path.mid(1);
    const qsizetype slash = rel.indexOf(QLatin1Char('/'));
    const QString first = slash < 0 ? rel : rel.left(slash);
    if (first != top->objectName())
        return nullptr;
    return slash < 0 ? top : platform::find_node(top, rel.mid(slash + 1));
}

void NodeSelector::ready() {
    platform::make_ready(mPathScroller);
    platform::make_ready(mItemsScroller);
    if (QObject* root = resolve_root()) {
        mRoot = root;
        go_to(root);
    }
}

bool NodeSelector::go_to(QObject* obj) {
    if (!obj || !mRoot || !is_at_or_below(obj, mRoot))
        return false;
    mCurrent = obj;
    schedule_rebuild();
    return true;
}

void NodeSelector::refresh() {
    schedule_rebuild();
}

void NodeSelector::schedule_rebuild() {
    if (mRebuildQueued)
        return;
    auto* engine = platform::Engine::instance();
    if (!engine) {
        rebuild();
        return;
    }
    mRebuildQueued = true;
    QPointer<NodeSelector> self(this);
    engine->defer([self] {
        if (self) {
            self->mRebuildQueued = false;
            self->rebuild();
        }
    });
}

void NodeSelector::rebuild() {
    // Entries rebuild from inside their own taps: ended, not deleted.
    for (QLayout* layout :
         {static_cast<QLayout*>(mPathLayout), static_cast<QLayout*>(mEntryLayout)})
        while (QLayoutItem* item = layout->takeAt(0)) {
            platform::end(item->widget());
            delete item;
        }
    if (!mCurrent || !mRoot) {
        fit_to_layout(mPathItems);
        fit_to_layout(mEntryItems);
        return;
    }
    for (QObject* o = mCurrent; o; o = o->parent()) {
        auto* b = new QPushButton(o->objectName(), mPathItems);
        b->setObjectName(QStringLiteral("path_button"));
        b->setMinimumSize(PATH_BUTTON_MIN, PATH_BUTTON_MIN);
        QPointer<QObject> target(o);
        connect(b, &QPushButton::clicked, this, [this, target] { go_to(target); });
        b->show(); // counted by the layout's size at once, not at the next event round
        mPathLayout->insertWidget(0, b);
        b->show(); // at once, not when the layout's queued show comes
        if (o == mRoot)
            break;
    }
    auto* router = data_router::router();
    for (QObject* child : mCurrent->children()) {
        auto* item = new NodeItem(mEntryItems);
        item->setMinimumSize(ENTRY_WIDTH, ENTRY_HEIGHT);
        item->resize(ENTRY_WIDTH, ENTRY_HEIGHT);
        const bool leaf = child->children().isEmpty();
        item->set_text(leaf ? child->objectName() : child->objectName() + QStringLiteral(" >"));
        if (router)
            item->set_icon(router->get_node_icon(child, 32));
        const QString label = item->get_text();
        connect(item, &QPushButton::clicked, this, [this, label] { select_entry(label); });
        item->show();
        mEntryLayout->addWidget(item);
        item->show();
    }
    fit_to_layout(mPathItems);
    mPathItems->resize(mPathItems->width(),
                       std::max(mPathItems->height(), mPathScroller->height()));
    // A row wider than its place shows its end: the current level.
    mPathScroller->scroll(QPointF(-mPathItems->width(), 0));
    fit_to_layout(mEntryItems);
    mEntryItems->resize(std::max(mEntryItems->width(), mItemsScroller->width()),
                        mEntryItems->height());
}

void NodeSelector::select_entry(const QString& label) {
    if (!mCurrent)
        return;
    // The entry shows the tree of the last rebuild: its label is the child's name,
    // with " >" when the child had children then.
    const QString suffix = QStringLiteral(" >");
    QObject* found = nullptr;
    for (QObject* child : mCurrent->children())
        if (child->objectName() == label) {
            found = child;
            break;
        }
    if (!found && label.endsWith(suffix))
        for (QObject* child : mCurrent->children())
            if (child->objectName() == label.chopped(suffix.size())) {
                found = child;
                break;
            }
    if (!found)
        return;
    if (found->children().isEmpty())
        emit node_selected(found);
    else
        go_to(found);
}

} // namespace tuvi
