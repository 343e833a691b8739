#include "main_dialog.h"

#include "connection.h"
#include "fb_viewer.h"
#include "keys_bar.h"
#include "platform/engine.h"
#include "text_input.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/log.h"

#include <algorithm>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvel_vnc {

QList<double> MainDialog::fixed_zooms(Variant) {
    return {0.1, 0.25, 0.5, 1.0, 2.0};
}

MainDialog::MainDialog(Variant variant, QWidget* parent) : QWidget(parent), mVariant(variant) {
    setObjectName(variant == Variant::Main ? QStringLiteral("main_dialog")
                                           : QStringLiteral("fullscreen_dialog"));
    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("controls"));
    mControls = controls;
    for (int n = 1; n <= 3; ++n)
        mRemoteButtons.append(add_button(controls, QStringLiteral("button%1").arg(n),
                                         QString::number(n),
                                         QStringLiteral("Hold remote button %1").arg(n)));
    mToggleKeyboard = add_button(controls, QStringLiteral("toggle_keyboard"),
                                 QStringLiteral("\u2328"), QStringLiteral("Keyboard"));
    mToggleKeyboard->setCheckable(true);
    mTextInput = new TextInput(this);
    mTextInput->on_key = [this](const platform::InputEvent& e) { type_key(e); };
    connect(mTextInput, &TextInput::active_changed, mToggleKeyboard, &QPushButton::setChecked);
    mKeysButton = add_button(controls, QStringLiteral("keys_button"), QStringLiteral("Keys"),
                             QStringLiteral("Esc, Ctrl, arrows, F1..F12 and more"));
    mKeysButton->setCheckable(true);
    mOptions = add_button(controls, QStringLiteral("options_button"), QStringLiteral("\u2699"),
                          QStringLiteral("Options"));
    mFullscreen = add_button(
        controls, QStringLiteral("fullscreen_button"),
        variant == Variant::Main ? QStringLiteral("\u21f1") : QStringLiteral("\u21f2"),
        variant == Variant::Main ? QStringLiteral("Fullscreen") : QStringLiteral("Window"));
    mZoomOut = add_button(controls, QStringLiteral("zoom_out"), QStringLiteral("\u2212"),
                          QStringLiteral("Zoom out"));
    mZoomIn = add_button(controls, QStringLiteral("zoom_in"), QStringLiteral("+"),
                         QStringLiteral("Zoom in"));
    mZoomLevel = add_button(controls, QStringLiteral("zoom_level"), QStringLiteral("100%"),
                            QStringLiteral("Zoom: choose a zoom"));
    mZoomPanel = new QWidget(this);
    mZoomPanel->setObjectName(QStringLiteral("zoom_buttons"));
    auto* zoom_layout = new QHBoxLayout(mZoomPanel);
    zoom_layout->setContentsMargins(0, 0, 0, 0);
    zoom_layout->setSpacing(0);
    for (double z : fixed_zooms(variant)) {
        QPushButton* b = add_button(mZoomPanel, QStringLiteral("zoom_%1").arg(z),
                                    QString::number(z), QStringLiteral("Zoom %1").arg(z));
        zoom_layout->addWidget(b);
        mZoomButtons.append(b);
        connect(b, &QPushButton::clicked, this, [this, z] {
            if (FbViewer* v = viewer())
                v->set_zoom(z);
            if (!mWide)
                mZoomPanel->hide();
        });
    }
    mZoomFit = add_button(mZoomPanel, QStringLiteral("zoom_fit"), QStringLiteral("Fit"),
                          QStringLiteral("The whole desktop in the view"));
    zoom_layout->addWidget(mZoomFit);
    connect(mZoomFit, &QPushButton::clicked, this, [this] {
        if (FbViewer* v = viewer())
            v->fit();
        if (!mWide)
            mZoomPanel->hide();
    });

    mRow = new QHBoxLayout(controls);
    mRow->setContentsMargins(0, 0, 0, 0);
    mRow->setSpacing(0);
    for (QPushButton* b : mRemoteButtons)
        mRow->addWidget(b);
    for (QPushButton* b : {mToggleKeyboard, mKeysButton, mZoomOut, mZoomLevel, mZoomIn})
        mRow->addWidget(b);
    mRow->addWidget(mOptions);
    mRow->addWidget(mFullscreen);
    mKeysBar = new KeysBar(this);
    mKeysBar->hide();

    mRows = new QVBoxLayout;
    mRows->setContentsMargins(0, 0, 0, 0);
    mRows->setSpacing(0);
    mRows->addWidget(mZoomPanel);
    mRows->addWidget(controls);
    mRows->addWidget(mKeysBar);
    mZoomPanel->hide();

    mLayout = new QVBoxLayout(this);
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(0);
    mLayout->addLayout(mRows);
    // TOUCH_SIZE squares (the theme's padding would leave no room for the glyphs).
    const QString square = QStringLiteral("QPushButton { padding: 2px; min-height: %1px; "
                                          "min-width: %1px; } #zoom_level { font-size: 12px; }")
                               .arg(TOUCH_SIZE - 2 * 2 - 2 * 1);
    controls->setStyleSheet(square);
    mZoomPanel->setStyleSheet(square);

    mHandle = add_button(this, QStringLiteral("toolbar_handle"), QString(),
                         QStringLiteral("Show the toolbar"));
    mHandle->setStyleSheet(QStringLiteral("QPushButton { min-height: 0; padding: 0; border: 0; "
                                          "border-radius: 0; }"));
    mHandle->setFixedHeight(HANDLE_HEIGHT);
    mHandle->hide();
    mLayout->insertWidget(0, mHandle);
    connect(mHandle, &QPushButton::clicked, this, [this] { show_toolbar(true); });
    if (variant == Variant::Fullscreen) {
        mHideTimer = new platform::Timer(TOOLBAR_HIDE_DELAY, true, this);
        mHideTimer->setObjectName(QStringLiteral("toolbar_hide_timer"));
        connect(mHideTimer, &platform::Timer::timeout, this, [this] { show_toolbar(false); });
        // Using a control keeps the toolbar up a while longer.
        for (QPushButton* b : findChildren<QPushButton*>())
            if (b != mHandle)
                connect(b, &QPushButton::pressed, this, [this] {
                    if (isVisible())
                        mHideTimer->start();
                });
    }

    for (int n = 1; n <= 3; ++n) {
        QPushButton* b = mRemoteButtons[n - 1];
        connect(b, &QPushButton::pressed, this, [this, n] {
            if (live())
                mConnection->set_button_pressed(n, true);
        });
        connect(b, &QPushButton::released, this, [this, n] {
            if (live())
                mConnection->set_button_pressed(n, false);
        });
    }
    connect(mToggleKeyboard, &QPushButton::clicked, this,
            [this](bool on) { mTextInput->set_active(on && live()); });
    // An on-screen keyboard rises from the bottom of the screen: the controls
    // move up by its height, so that the keyboard button stays in reach.
    QInputMethod* im = QGuiApplication::inputMethod();
    auto make_room = [this, im] {
        const bool shown = mTextInput->active() && im->isVisible();
        const int height = shown ? qRound(im->keyboardRectangle().height()) : 0;
        mLayout->setContentsMargins(0, 0, 0, std::clamp(height, 0, this->height() / 2));
    };
    connect(im, &QInputMethod::keyboardRectangleChanged, this, make_room);
    connect(im, &QInputMethod::visibleChanged, this, make_room);
    connect(mTextInput, &TextInput::active_changed, this, make_room);
    connect(mKeysButton, &QPushButton::toggled, mKeysBar, &QWidget::setVisible);
    connect(mZoomLevel, &QPushButton::clicked, this,
            [this] { mZoomPanel->setVisible(mWide || !mZoomPanel->isVisible()); });
    connect(mZoomIn, &QPushButton::clicked, this, [this] {
        if (FbViewer* v = viewer())
            v->zoom_in();
    });
    connect(mZoomOut, &QPushButton::clicked, this, [this] {
        if (FbViewer* v = viewer())
            v->zoom_out();
    });
    connect(mOptions, &QPushButton::clicked, this, [this] {
        if (live())
            emit options_pressed();
    });
    connect(mFullscreen, &QPushButton::clicked, this, [this] {
        if (live())
            emit fullscreen_requested(mVariant == Variant::Main);
    });
}

QPushButton* MainDialog::add_button(QWidget* parent, const QString& name, const QString& text,
                                    const QString& tip) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    // Every button a finger's size; the row shares what is left between them.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Keys typed into the desktop must not press the controls.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(tuvi::canvas_style::MIN_TOUCH_WIDTH, tuvi::canvas_style::MIN_CONTROL_HEIGHT);
    return b;
}

bool MainDialog::live() const {
    return mConnection;
}

void MainDialog::initialize(Connection* connection) {
    mConnection = connection;
    mKeysBar->initialize(connection);
    if (!connection)
        return;
    tuvi::enable_canvas_input(this);
    QString problem;
    mKeysBar->set_keys(KeysLayout::load(KeysLayout::default_path(), &problem));
    if (!problem.isEmpty())
        tuvi::log_error(this, problem);
}

bool MainDialog::toolbar_shown() const {
    return !mControls->isHidden();
}

void MainDialog::show_toolbar(bool on) {
    mControls->setVisible(on);
    mHandle->setVisible(!on);
    mKeysBar->setVisible(on && mKeysButton->isChecked());
    mZoomPanel->setVisible(on && mWide);
    if (on && mHideTimer)
        mHideTimer->start();
}

void MainDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (mHideTimer)
        show_toolbar(true);
}

void MainDialog::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Text typed elsewhere is not the desktop's.
    mTextInput->set_active(false);
}

void MainDialog::show_zoom(double zoom) {
    mZoomLevel->setText(QStringLiteral("%1%").arg(qRound(zoom * 100)));
}

void MainDialog::place_zooms(bool wide) {
    if (wide == mWide && mZoomPanel->parentWidget())
        return;
    mWide = wide;
    // Wide: in the row after "+"; narrow: a row of its own, shown on demand.
    if (wide) {
        mRows->removeWidget(mZoomPanel);
        mRow->insertWidget(mRow->indexOf(mZoomIn) + 1, mZoomPanel, 5);
        mZoomPanel->show();
    } else {
        mRow->removeWidget(mZoomPanel);
        mRows->insertWidget(0, mZoomPanel);
        mZoomPanel->hide();
    }
}

void MainDialog::take_viewer(FbViewer* viewer) {
    if (!viewer || viewer->parentWidget() == this)
        return;
    viewer->setParent(this);
    mLayout->insertWidget(1, viewer, 1);
    viewer->show();
    show_zoom(viewer->zoom());
    connect(viewer, &FbViewer::zoom_changed, this, [this, viewer](double zoom) {
        if (viewer->parentWidget() == this)
            show_zoom(zoom);
    });
}

FbViewer* MainDialog::viewer() const {
    return findChild<FbViewer*>(QString(), Qt::FindDirectChildrenOnly);
}

void MainDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_zooms(event->size().width() >= ONE_ROW_WIDTH);
}

void MainDialog::_canvas_input(const platform::InputEvent& event) {
    if (event.kind == platform::InputEvent::Key)
        type_key(event);
}

void MainDialog::type_key(const platform::InputEvent& event) {
    if (!isVisible() || !live())
        return;
    QPointer<MainDialog> self(this);
    mKeysBar->before_key(event);
    mConnection->process_key_event(event);
    if (self && mConnection)
        mKeysBar->after_key(event);
}

} // namespace orvel_vnc
