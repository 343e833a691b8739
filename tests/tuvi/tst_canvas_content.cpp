#include "tst_canvas_support.h"
#include "tuvi/lib/canvas_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tuvi_test;
namespace theme = tuvi::canvas_style;

namespace {

// A module's panel: a QWidget subclass with a small dialog centred in it.
class Panel : public QWidget {
    Q_OBJECT
public:
    Panel() {
        auto* dialog = new QWidget(this);
        edit = new QLineEdit(dialog);
        push = new QPushButton(QStringLiteral("Connect"), dialog);
        auto* column = new QVBoxLayout(dialog);
        column->addWidget(new QLabel(QStringLiteral("Server"), dialog));
        column->addWidget(edit);
        column->addWidget(push);
        auto* layout = new QVBoxLayout(this);
        layout->addStretch();
        layout->addWidget(dialog, 0, Qt::AlignHCenter);
        layout->addStretch();
        resize(320, 240);
    }
    QLineEdit* edit;
    QPushButton* push;
};

int add_task(Shell& shell, tuvi::Canvas* canvas) {
    return shell.core()->add_task({{QStringLiteral("name"), QStringLiteral("form")},
                                   {QStringLiteral("canvas"), QVariant::fromValue<QObject*>(canvas)}});
}

QColor pixel(const QImage& image, QPointF at) { return image.pixelColor(at.toPoint()); }

// A spot inside a control's padding, clear of its text.
QPoint padding_spot(QWidget* w) { return QPoint(6, w->height() / 2); }

} // namespace

class TstCanvasContent : public QObject {
    Q_OBJECT
private slots:
    void view_fits_screen_data();
    void view_fits_screen();
    void content_follows_canvas_size();
    void wide_form_is_scaled_not_cut();
    void controls_render_at_their_place();
    void own_style_sheet_wins();
};

void TstCanvasContent::view_fits_screen_data() {
    QTest::addColumn<QSize>("preferred");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("desktop size on a phone") << QSize(1280, 800) << QSize(480, 800);
    QTest::newRow("fits") << QSize(400, 300) << QSize(400, 300);
    QTest::newRow("too tall") << QSize(300, 1000) << QSize(300, 800);
}

void TstCanvasContent::view_fits_screen() {
    QFETCH(QSize, preferred);
    QFETCH(QSize, expected);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(480, 800));
    tuvi::RootView view;
    view.fit_to_screen(preferred);
    view.show();
    QCOMPARE(view.size(), expected);
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(view.geometry()));
}

void TstCanvasContent::content_follows_canvas_size() {
    Shell shell;
    shell.view->fit_to_screen({1280, 800});
    auto* canvas = new tuvi::Canvas(shell.fixture->root());
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* push = new QPushButton(QStringLiteral("OK"));
    layout->addWidget(new QLineEdit);
    layout->addWidget(push);
    form->resize(900, 300);
    canvas->set_content(form);
    add_task(shell, canvas);
    for (const QSize view_size : {QSize(480, 800), QSize(1280, 800), QSize(480, 800)}) {
        shell.view->resize(view_size);
        QCoreApplication::processEvents();
        const QSize desktop = shell.wm->desktop()->size();
        QCOMPARE(desktop.width(), view_size.width());
        QCOMPARE(canvas->size(), desktop);
        QCOMPARE(form->geometry(), QRect(QPoint(0, 0), desktop));
        QCOMPARE(shell.wm->window()->geometry(), QRect(QPoint(0, 0), desktop));
        // The layout follows: the button spans the width less the margins.
        QVERIFY2(push->geometry().right() < desktop.width() && push->width() > desktop.width() - 40,
                 qPrintable(QStringLiteral("button %1 wide at %2").arg(push->width()).arg(push->x())));
    }
}

void TstCanvasContent::wide_form_is_scaled_not_cut() {
    Shell shell;
    shell.view->fit_to_screen({1280, 800});
    auto* canvas = new tuvi::Canvas(shell.fixture->root());
    auto* form = new QWidget;
    auto* row = new QHBoxLayout(form);
    auto* left = new QPushButton(QStringLiteral("L"));
    auto* wide = new QLabel;
    wide->setMinimumWidth(700);
    auto* right = new QPushButton(QStringLiteral("R"));
    row->addWidget(left);
    row->addWidget(wide);
    row->addWidget(right);
    canvas->set_content(form);
    add_task(shell, canvas);
    QCoreApplication::processEvents();

    const QRect desktop = shell.wm->desktop()->rect();
    QCOMPARE(desktop.width(), 480);
    QVERIFY(canvas->size().width() >= form->minimumSizeHint().width());
    QCOMPARE(form->geometry(), QRect(QPoint(0, 0), canvas->size()));
    auto* window = shell.wm->window();
    QVERIFY(desktop.contains(window->geometry()));
    QVERIFY(window->window_size().width() < canvas->size().width()); // scaled down

    // The rightmost control is drawn inside the window, where the canvas has it.
    const QImage image = shell.view->grab().toImage();
    const QPointF at = control_in_view(window, shell.view, right, padding_spot(right));
    QVERIFY2(window->geometry().contains(at.toPoint()), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    QVERIFY2(near_colour(pixel(image, at), theme::CONTROL), qPrintable(pixel(image, at).name()));
}

void TstCanvasContent::controls_render_at_their_place() {
    Shell shell;
    shell.view->fit_to_screen({1280, 800});
    auto* canvas = new tuvi::Canvas(shell.fixture->root());
    auto* panel = new Panel;
    canvas->set_content(panel);
    add_task(shell, canvas);
    QCoreApplication::processEvents();

    for (QWidget* control : {static_cast<QWidget*>(panel->push), static_cast<QWidget*>(panel->edit)}) {
        QVERIFY(control->isVisible());
        QVERIFY2(control->height() >= theme::MIN_CONTROL_HEIGHT, qPrintable(QString::number(control->height())));
    }
    auto* window = shell.wm->window();
    const QImage image = shell.view->grab().toImage();
    const QPointF button_at = control_in_view(window, shell.view, panel->push, padding_spot(panel->push));
    const QPointF edit_at = control_in_view(window, shell.view, panel->edit,
                                            QPoint(panel->edit->width() - 6, panel->edit->height() / 2));
    const QPointF background_at = canvas_to_view(window, shell.view, {5, 5});
    QVERIFY(QRect(QPoint(0, 0), shell.view->size()).contains(button_at.toPoint()));
    QVERIFY2(near_colour(pixel(image, button_at), theme::CONTROL), qPrintable(pixel(image, button_at).name()));
    QVERIFY2(near_colour(pixel(image, edit_at), theme::FIELD), qPrintable(pixel(image, edit_at).name()));
    QVERIFY2(near_colour(pixel(image, background_at), theme::BACKGROUND),
             qPrintable(pixel(image, background_at).name()));
    QCOMPARE(panel->push->palette().color(QPalette::ButtonText), theme::TEXT);

    // And it works where it is drawn.
    QSignalSpy clicked(panel->push, &QPushButton::clicked);
    shell.root()->handle_event(touch(0, button_at, true));
    shell.root()->handle_event(touch(0, button_at, false));
    QCOMPARE(clicked.size(), 1);
}

void TstCanvasContent::own_style_sheet_wins() {
    Shell shell;
    shell.view->fit_to_screen({1280, 800});
    auto* canvas = new tuvi::Canvas(shell.fixture->root());
    auto* panel = new Panel;
    const QColor own(0xc0, 0x30, 0x30);
    panel->setStyleSheet(QStringLiteral("QPushButton { background: %1; }").arg(own.name()));
    canvas->set_content(panel);
    QPointer<Panel> alive(panel);
    canvas->set_content(panel); // the same content again: kept, themed once
    QVERIFY(alive);
    QCOMPARE(canvas->content(), panel);
    QCOMPARE(panel->styleSheet().count(theme::style_sheet()), 1);
    add_task(shell, canvas);
    QCoreApplication::processEvents();

    auto* window = shell.wm->window();
    const QImage image = shell.view->grab().toImage();
    const QPointF button_at = control_in_view(window, shell.view, panel->push, padding_spot(panel->push));
    QVERIFY2(near_colour(pixel(image, button_at), own), qPrintable(pixel(image, button_at).name()));
    QVERIFY(near_colour(pixel(image, canvas_to_view(window, shell.view, {5, 5})), theme::BACKGROUND));
    QVERIFY(panel->push->height() >= theme::MIN_CONTROL_HEIGHT);
}

TUVI_TEST_MAIN_ON_SCREEN(TstCanvasContent, 480, 800)
#include "tst_canvas_content.moc"
