#include "main_dialog.h"

#include "connection.h"
#include "fb_viewer.h"
#include "tuvi/lib/canvas_style.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvel_vnc {

QList<double> MainDialog::fixed_zooms(Variant variant) {
    if (variant == Variant::Main)
        return {0.1, 0.25, 0.5, 1.0, 2.0};
    return {2.0, 1.0, 0.5, 0.25, 0.1};
}

MainDialog::MainDialog(Variant variant, QWidget* parent) : QWidget(parent), mVariant(variant) {
    setObjectName(variant == Variant::Main ? QStringLiteral("main_dialog")
                                           : QStringLiteral("fullscreen_dialog"));
    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("controls"));
    for (int n = 1; n <= 3; ++n)
        mRemoteButtons.append(
            add_button(controls, QStringLiteral("button%1").arg(n), QString::number(n)));
    mToggleKeyboard =
        add_button(controls, QStringLiteral("toggle_keyboard"), QStringLiteral("Keyboard"));
    mOptions = add_button(controls, QStringLiteral("options_button"), QStringLiteral("Options"));
    mFullscreen = add_button(controls, QStringLiteral("fullscreen_button"),
                             variant == Variant::Main ? QStringLiteral("Fullscreen")
                                                      : QStringLiteral("Window"));
    mZoomOut = add_button(controls, QStringLiteral("zoom_out"), QStringLiteral("\u2212"));
    mZoomIn = add_button(controls, QStringLiteral("zoom_in"), QStringLiteral("+"));
    auto* zooms = new QWidget(controls);
    zooms->setObjectName(QStringLiteral("zoom_buttons"));
    auto* zoom_layout = new QHBoxLayout(zooms);
    zoom_layout->setContentsMargins(0, 0, 0, 0);
    for (double z : fixed_zooms(variant)) {
        QPushButton* b = add_button(zooms, QStringLiteral("zoom_%1").arg(z), QString::number(z));
        zoom_layout->addWidget(b);
        mZoomButtons.append(b);
        connect(b, &QPushButton::clicked, this, [this, z] {
            if (FbViewer* v = viewer())
                v->set_zoom(z);
        });
    }

    auto* first = new QHBoxLayout;
    for (QPushButton* b : mRemoteButtons)
        first->addWidget(b);
    first->addWidget(mToggleKeyboard);
    first->addWidget(mOptions);
    first->addWidget(mFullscreen);
    auto* second = new QHBoxLayout;
    second->addWidget(mZoomOut);
    second->addWidget(mZoomIn);
    second->addWidget(zooms, 1);
    mRows = new QBoxLayout(QBoxLayout::TopToBottom, controls);
    mRows->setContentsMargins(4, 4, 4, 4);
    mRows->addLayout(first);
    mRows->addLayout(second);

    mLayout = new QVBoxLayout(this);
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(0);
    mLayout->addWidget(controls);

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
    connect(mToggleKeyboard, &QPushButton::clicked, this, [] {
        QInputMethod* im = QGuiApplication::inputMethod();
        im->setVisible(!im->isVisible());
    });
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

QPushButton* MainDialog::add_button(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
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
    if (connection)
        tuvi::enable_canvas_input(this);
}

void MainDialog::take_viewer(FbViewer* viewer) {
    if (!viewer || viewer->parentWidget() == this)
        return;
    viewer->setParent(this);
    mLayout->insertWidget(0, viewer, 1);
    viewer->show();
}

FbViewer* MainDialog::viewer() const {
    return findChild<FbViewer*>(QString(), Qt::FindDirectChildrenOnly);
}

void MainDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    mRows->setDirection(event->size().width() >= ONE_ROW_WIDTH ? QBoxLayout::LeftToRight
                                                               : QBoxLayout::TopToBottom);
}

void MainDialog::_canvas_input(const platform::InputEvent& event) {
    if (event.kind != platform::InputEvent::Key || !isVisible() || !live())
        return;
    mConnection->process_key_event(event);
}

} // namespace orvel_vnc
