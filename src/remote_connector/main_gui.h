#pragma once

#include "interface_widget.h"
#include "network_scanners/network_scanner_service.h"
#include "platform/node.h"
#include "recent_list.h"
#include "tuvi/services/host_info_service.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace platform {
class Timer;
}
namespace tuvi {
class ScrollerContainer;
}

namespace remote_connector {

class InterfaceWidgetContainer;
class OpenConnectionDialog;

// The connector's canvas content: the tabs "Found" (one box per host of the
// latest scan) and "Recent" (the URLs last opened here), the description of the
// selected entry, the open-connection and scan buttons, and the scan progress
// panel while a scan runs.
class MainGui : public QWidget, public platform::Node {
    Q_OBJECT
  public:
    static constexpr int TAB_FOUND = 0;
    static constexpr int TAB_RECENT = 1;
    static constexpr double PROGRESS_INTERVAL = 0.25;
    static const QString LOOKING_HINT;
    static const QString NOTHING_FOUND_HINT;

    explicit MainGui(QWidget* parent = nullptr);
    ~MainGui() override;

    // Finds the services, reads the recent list and asks for a scan once the
    // current frame has been handled.
    void ready() override;

    // The entry joins the box of its address; a box of an address the host info service
    // does not know is titled host_name when one is given.
    InterfaceWidget* add_interface_widget(const QString& host_address,
                                          const QString& host_name = {});
    void show_desc(InterfaceWidget* entry);
    void _show_tab(int index);

    // Opens a URL through the core and, when a handler took it, puts it first
    // in the recent list.
    bool open_url(const QString& url);

    QList<InterfaceWidgetContainer*> host_boxes() const;
    InterfaceWidgetContainer* host_box(const QString& host_name) const;
    InterfaceWidgetContainer* host_box_of_address(const QString& address) const;
    InterfaceWidget* selected() const { return mSelected; }
    InterfaceWidget* entry_for_url(const QString& url) const;
    const QList<QVariantMap>& records() const { return mRecords; }
    QString info_text() const;
    int columns() const { return mColumns; }
    const RecentList& recent() const { return mRecent; }
    QList<QPushButton*> recent_buttons() const;

    QPushButton* scan_button() const { return mScanButton; }
    QPushButton* open_connection_button() const { return mOpenButton; }
    QWidget* scan_progress() const { return mScanProgress; }
    QPushButton* cancel_button() const { return mCancelButton; }
    QProgressBar* progress_bar() const { return mProgressBar; }
    QLabel* progress_label() const { return mProgressLabel; }
    QTabWidget* tabs() const { return mTabs; }
    OpenConnectionDialog* open_connection_dialog() const { return mDialog; }
    tuvi::ScrollerContainer* interfaces_scroller() const { return mScroller; }
    // The Found tab's hint, shown while it lists no host.
    QLabel* found_hint() const { return mFoundHint; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void on_scan_started();
    void on_service_discovered(const QVariantMap& record);
    void on_scan_finished();
    void on_entry_selected(InterfaceWidget* entry);
    void show_progress();
    // Puts url first in the recent list and saves it.
    void remember(const QString& url);
    void rebuild_recent();
    void fit_lists();
    void place_dialog();
    void set_canvas_width(int width);
    void update_found_hint();

    QTabWidget* mTabs;
    tuvi::ScrollerContainer* mScroller;
    QWidget* mHostList;
    QVBoxLayout* mHostLayout;
    QLabel* mFoundHint;
    tuvi::ScrollerContainer* mRecentScroller;
    QWidget* mRecentList;
    QVBoxLayout* mRecentLayout;
    QLabel* mInfo;
    QPushButton* mOpenButton;
    QPushButton* mScanButton;
    QWidget* mScanProgress;
    QLabel* mProgressLabel;
    QProgressBar* mProgressBar;
    QPushButton* mCancelButton;
    OpenConnectionDialog* mDialog;
    platform::Timer* mProgressTimer;

    QPointer<tuvi::services::HostInfoService> mHostInfo;
    QPointer<network_scanners::NetworkScannerService> mScanner;
    QList<QVariantMap> mRecords;
    QPointer<InterfaceWidget> mSelected;
    RecentList mRecent;
    int mColumns = -1; // from the last size change; -1 before the first
    bool mScanning = false;
};

} // namespace remote_connector
