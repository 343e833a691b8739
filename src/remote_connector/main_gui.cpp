#include "main_gui.h"

#include "column_layout.h"
#include "interface_widget.h"
#include "interface_widget_container.h"
#include "layout_widgets.h"
#include "network_scanners/network_scanner_service.h"
#include "open_connection_dialog.h"
#include "platform/end.h"
#include "platform/engine.h"
#include "platform/paths.h"
#include "remote_connector.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/lib/scroller.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/tuvi.h"

#include <QDir>
#include <QGraphicsProxyWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace remote_connector {

namespace theme = tuvi::canvas_style;

namespace {

QWidget* named(QWidget* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

const char* const ADDRESS_PROP = "_address";

QString text_of(const QVariantMap& record, const char* key) {
    return record.value(QLatin1String(key)).toString();
}

// A tab's page: a panel holding a scroller whose content is a column of widgets.
QWidget* scrolled_list(const char* panel_name, const char* scroller_name, const char* list_name,
                       int spacing, tuvi::ScrollerContainer** scroller, QWidget** list,
                       QVBoxLayout** list_layout) {
    auto* panel = named(new QWidget, panel_name);
    *scroller = new tuvi::ScrollerContainer(panel);
    (*scroller)->setObjectName(QLatin1String(scroller_name));
    *list = named(new QWidget, list_name);
    *list_layout = new QVBoxLayout(*list);
    (*list_layout)->setContentsMargins(0, 0, 0, 0);
    (*list_layout)->setSpacing(spacing);
    (*scroller)->set_content(*list);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(*scroller);
    return panel;
}

} // namespace

const QString MainGui::LOOKING_HINT = QStringLiteral("Looking for servers on this network…");
const QString MainGui::NOTHING_FOUND_HINT =
    QStringLiteral("Nothing found. Open a connection by address, or check that the server runs.");

MainGui::MainGui(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("connector_gui"));

    mTabs = new QTabWidget(this);
    mTabs->setObjectName(QStringLiteral("tabs"));
    mTabs->addTab(scrolled_list("interfaces_panel", "interfaces_scroller", "interfaces_list", 6,
                                &mScroller, &mHostList, &mHostLayout),
                  QStringLiteral("Found"));
    mTabs->addTab(scrolled_list("recent_panel", "recent_scroller", "recent_list", 4,
                                &mRecentScroller, &mRecentList, &mRecentLayout),
                  QStringLiteral("Recent"));
    mFoundHint = new QLabel(NOTHING_FOUND_HINT, mHostList);
    mFoundHint->setObjectName(QStringLiteral("found_hint"));
    mFoundHint->setWordWrap(true);
    mFoundHint->setAlignment(Qt::AlignCenter);
    mFoundHint->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; padding: 24px;")
                                  .arg(theme::css(theme::MUTED_TEXT)));
    mHostLayout->addWidget(mFoundHint);

    auto* info_panel = named(new QWidget(this), "info_panel");
    auto* info_widget = named(new QWidget(info_panel), "info_widget");
    mInfo = new QLabel(info_widget);
    mInfo->setObjectName(QStringLiteral("label"));
    mInfo->setTextFormat(Qt::PlainText);
    mInfo->setWordWrap(true);
    mInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mInfo->setMinimumHeight(56);
    mInfo->setStyleSheet(
        QStringLiteral("#label { color: %1; }").arg(theme::css(theme::MUTED_TEXT)));
    auto* iwl = new QVBoxLayout(info_widget);
    iwl->setContentsMargins(0, 0, 0, 0);
    iwl->addWidget(mInfo);
    auto* ipl = new QVBoxLayout(info_panel);
    ipl->setContentsMargins(4, 0, 4, 0);
    ipl->addWidget(info_widget);

    mScanProgress = named(new QWidget(this), "scan_progress");
    mProgressLabel = new QLabel(QStringLiteral("Scanning"), mScanProgress);
    mProgressLabel->setObjectName(QStringLiteral("progress_label"));
    mProgressBar = new QProgressBar(mScanProgress);
    mProgressBar->setObjectName(QStringLiteral("progress"));
    mProgressBar->setTextVisible(false);
    mProgressBar->setRange(0, 100);
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), mScanProgress);
    mCancelButton->setObjectName(QStringLiteral("cancel_button"));
    mCancelButton->setMinimumSize(90, theme::MIN_CONTROL_HEIGHT);
    auto* pl = new QHBoxLayout(mScanProgress);
    pl->setContentsMargins(4, 0, 4, 0);
    pl->addWidget(mProgressLabel);
    pl->addWidget(mProgressBar, 1);
    pl->addWidget(mCancelButton);
    mScanProgress->hide();

    auto* buttons = named(new QWidget(this), "buttons");
    mOpenButton = new QPushButton(QStringLiteral("Open connection"), buttons);
    mOpenButton->setObjectName(QStringLiteral("open_connection"));
    mOpenButton->setMinimumHeight(theme::MIN_CONTROL_HEIGHT);
    mScanButton = new QPushButton(QStringLiteral("Scan"), buttons);
    mScanButton->setObjectName(QStringLiteral("scan"));
    mScanButton->setMinimumHeight(theme::MIN_CONTROL_HEIGHT);
    auto* bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(4, 0, 4, 0);
    bl->addWidget(mOpenButton, 1);
    bl->addWidget(mScanButton, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(4);
    layout->addWidget(mTabs, 1);
    layout->addWidget(info_panel);
    layout->addWidget(mScanProgress);
    layout->addWidget(buttons);

    mDialog = new OpenConnectionDialog(this);
    mDialog->hide();
    connect(mOpenButton, &QPushButton::clicked, this, [this] {
        place_dialog();
        mDialog->show();
        mDialog->raise();
    });

    // The lists take the width of their scrollers.
    mScroller->installEventFilter(this);
    mRecentScroller->installEventFilter(this);

    mProgressTimer = new platform::Timer(PROGRESS_INTERVAL, false, this);
    mProgressTimer->setObjectName(QStringLiteral("progress_timer"));
    connect(mProgressTimer, &platform::Timer::timeout, this, &MainGui::show_progress);
}

MainGui::~MainGui() = default;

void MainGui::ready() {
    platform::make_ready(mScroller);
    platform::make_ready(mRecentScroller);
    platform::make_ready(mDialog);
    // The canvas resizes its proxy, also while nothing shows it (a hidden widget
    // hears of its new size only when shown).
    if (QGraphicsProxyWidget* proxy = graphicsProxyWidget())
        connect(proxy, &QGraphicsWidget::geometryChanged, this,
                [this, proxy] { set_canvas_width(int(std::lround(proxy->size().width()))); });
    mRecent.set_path(QDir(platform::user_data_dir()).filePath(RECENT_FILE));
    if (!mRecent.load() && QFile::exists(mRecent.path())) {
        tuvi::log_error(this, QStringLiteral("Ignoring unreadable recent list ") + mRecent.path());
        tuvi::log_notice(this, mRecent.problem());
    }
    rebuild_recent();

    tuvi::Tuvi* core = tuvi::core();
    if (core) {
        mHostInfo = qobject_cast<tuvi::services::HostInfoService*>(
            core->get_service(QStringLiteral("host_info_service")));
        mScanner = qobject_cast<network_scanners::NetworkScannerService*>(
            core->get_service(QStringLiteral("network_scanner_service")));
    }
    if (!mScanner) {
        mScanButton->hide();
        return;
    }
    mFoundHint->setText(LOOKING_HINT); // the scan asked for below
    using network_scanners::NetworkScannerService;
    connect(mScanner, &NetworkScannerService::scan_started, this, &MainGui::on_scan_started);
    connect(mScanner, &NetworkScannerService::service_discovered, this,
            &MainGui::on_service_discovered);
    connect(mScanner, &NetworkScannerService::scan_finished, this, &MainGui::on_scan_finished);
    connect(mScanButton, &QPushButton::clicked, mScanner, &NetworkScannerService::start_scan);
    connect(mCancelButton, &QPushButton::clicked, mScanner, &NetworkScannerService::stop_scan);
    QPointer<NetworkScannerService> scanner = mScanner;
    auto scan = [scanner] {
        if (scanner)
            scanner->start_scan();
    };
    if (auto* engine = platform::Engine::instance())
        engine->defer(scan);
    else
        scan();
}

void MainGui::on_scan_started() {
    mRecords.clear();
    for (InterfaceWidgetContainer* box : host_boxes()) {
        mHostLayout->removeWidget(box);
        box->hide();
        platform::end(box);
    }
    mSelected = nullptr;
    mScanning = true;
    update_found_hint();
    fit_lists();
    _show_tab(TAB_FOUND);
    show_progress();
    mScanProgress->show();
    mProgressTimer->start();
}

void MainGui::on_service_discovered(const QVariantMap& record) {
    mRecords.append(record);
    // A service announced again (a quib access point repeats its message) keeps
    // its one entry, which takes the newer texts.
    const QString url = text_of(record, "url");
    InterfaceWidget* entry = entry_for_url(url);
    if (!entry) {
        // One machine found by two scanners (a quib access point names its host) gets one box.
        const QString host = text_of(record, "host");
        const QString address = text_of(record, "address");
        entry =
            address.isEmpty() ? add_interface_widget(host) : add_interface_widget(address, host);
        entry->set_url(url);
    }
    entry->set_icon(record.value(QStringLiteral("icon")).value<QImage>());
    entry->set_text(text_of(record, "name"));
    entry->set_desc(text_of(record, "desc"));
    if (entry == mSelected)
        show_desc(entry);
}

InterfaceWidget* MainGui::entry_for_url(const QString& url) const {
    for (InterfaceWidgetContainer* box : host_boxes())
        for (InterfaceWidget* e : box->entries())
            if (e->url() == url)
                return e;
    return nullptr;
}

void MainGui::on_scan_finished() {
    mProgressTimer->stop();
    mScanProgress->hide();
    mScanning = false;
    update_found_hint();
}

void MainGui::update_found_hint() {
    mFoundHint->setText(mScanning ? LOOKING_HINT : NOTHING_FOUND_HINT);
    mFoundHint->setVisible(host_boxes().isEmpty());
    fit_lists();
}

void MainGui::show_progress() {
    // Elapsed of the scan's time, from the scanner service's abort timer.
    platform::Timer* abort = mScanner ? mScanner->abort_scan_timer() : nullptr;
    if (!abort || abort->is_stopped() || abort->wait_time() <= 0) {
        mProgressLabel->setText(QStringLiteral("Scanning"));
        mProgressBar->setValue(0);
        return;
    }
    const double total = abort->wait_time();
    const double elapsed = std::clamp(total - abort->time_left(), 0.0, total);
    mProgressBar->setValue(int(std::lround(100.0 * elapsed / total)));
    mProgressLabel->setText(QStringLiteral("Scanning: %1 s of %2 s")
                                .arg(int(std::floor(elapsed + 1e-6)))
                                .arg(int(std::lround(total))));
}

InterfaceWidget* MainGui::add_interface_widget(const QString& host_address,
                                               const QString& host_name) {
    QString name = mHostInfo ? mHostInfo->get_host_name(host_address) : host_address;
    if (name == host_address && !host_name.isEmpty())
        name = host_name;
    InterfaceWidgetContainer* box = host_box_of_address(host_address);
    if (box && box->objectName() == host_address && name != host_address) {
        box->setObjectName(name); // a name learnt later titles the box
        box->set_host_name(name);
    }
    if (!box)
        box = host_box(name);
    if (!box) {
        box = new InterfaceWidgetContainer(name, mHostList);
        box->setProperty(ADDRESS_PROP, host_address);
        if (mHostInfo) {
            box->set_host_icon(mHostInfo->get_host_icon(host_address));
            box->set_host_color(mHostInfo->get_host_color(host_address));
        }
        if (mColumns > 0)
            box->set_columns(mColumns);
        mHostLayout->addWidget(box);
        box->show();
        mFoundHint->hide();
    }
    InterfaceWidget* entry = box->add_interface_widget();
    entry->show();
    QPointer<InterfaceWidget> e(entry);
    connect(entry, &InterfaceWidget::selected, this, [this, e] {
        if (e)
            on_entry_selected(e);
    });
    fit_lists();
    return entry;
}

void MainGui::on_entry_selected(InterfaceWidget* entry) {
    if (entry == mSelected) {
        if (entry->activate())
            remember(entry->url());
        return;
    }
    if (mSelected) {
        mSelected->set_pressed(false);
        mInfo->clear();
    }
    mSelected = entry;
    entry->set_pressed(true);
    show_desc(entry);
}

bool MainGui::open_url(const QString& url) {
    if (!open_through_core(this, url))
        return false;
    remember(url);
    return true;
}

void MainGui::remember(const QString& url) {
    if (!mRecent.add(url))
        tuvi::log_error(this, QStringLiteral("Unable to save the recent list ") + mRecent.path() +
                                  QStringLiteral(": ") + mRecent.problem());
    rebuild_recent();
}

void MainGui::show_desc(InterfaceWidget* entry) {
    mInfo->setText(entry ? entry->get_desc() : QString());
}

void MainGui::_show_tab(int index) {
    if (index >= 0 && index < mTabs->count())
        mTabs->setCurrentIndex(index);
}

QList<InterfaceWidgetContainer*> MainGui::host_boxes() const {
    return layout_widgets<InterfaceWidgetContainer>(mHostLayout);
}

InterfaceWidgetContainer* MainGui::host_box_of_address(const QString& address) const {
    for (InterfaceWidgetContainer* b : host_boxes())
        if (b->property(ADDRESS_PROP).toString() == address)
            return b;
    return nullptr;
}

InterfaceWidgetContainer* MainGui::host_box(const QString& host_name) const {
    for (InterfaceWidgetContainer* b : host_boxes())
        if (b->objectName() == host_name)
            return b;
    return nullptr;
}

QString MainGui::info_text() const {
    return mInfo->text();
}

QList<QPushButton*> MainGui::recent_buttons() const {
    return layout_widgets<QPushButton>(mRecentLayout);
}

void MainGui::rebuild_recent() {
    // A button may be rebuilt away from inside its own click: ended, not deleted.
    for (QPushButton* b : recent_buttons()) {
        mRecentLayout->removeWidget(b);
        b->hide();
        platform::end(b);
    }
    for (const QString& url : mRecent.urls()) {
        auto* b = new QPushButton(url, mRecentList);
        b->setObjectName(QStringLiteral("recent_url"));
        b->setMinimumHeight(theme::MIN_CONTROL_HEIGHT);
        connect(b, &QPushButton::clicked, this, [this, url] { open_url(url); });
        mRecentLayout->addWidget(b);
        b->show();
    }
    fit_lists();
}

void MainGui::fit_lists() {
    mHostList->resize(mScroller->width(), mHostList->sizeHint().height());
    mRecentList->resize(mRecentScroller->width(), mRecentList->sizeHint().height());
}

void MainGui::place_dialog() {
    const QSize s = mDialog->sizeHint().expandedTo(QSize(260, 240)).boundedTo(size());
    mDialog->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

bool MainGui::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && (watched == mScroller || watched == mRecentScroller))
        fit_lists();
    return QWidget::eventFilter(watched, event);
}

void MainGui::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    set_canvas_width(event->size().width());
    if (mDialog->isVisible())
        place_dialog();
}

void MainGui::set_canvas_width(int width) {
    const int columns = grid_columns(width);
    if (columns == mColumns)
        return;
    mColumns = columns;
    for (InterfaceWidgetContainer* box : host_boxes())
        box->set_columns(mColumns);
    fit_lists();
}

} // namespace remote_connector
