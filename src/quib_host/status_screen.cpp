#include "status_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quib_host {

namespace {
constexpr double TWO_PI = 2.0 * std::numbers::pi;
const QColor BACKGROUND(0x20, 0x2a, 0x38);
const QColor DOWNLOAD_COLOR(0x3d, 0x7e, 0xc9);
const QColor UNPACKING_COLOR(0x5c, 0xb8, 0x5c);
const QColor EMBLEM_COLOR(0xe8, 0xec, 0xf1);
const QColor ERROR_COLOR(0xff, 0x00, 0x00);
const QString ANGLE = QStringLiteral("angle");

QLabel* label(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText); // names and errors from the network are text
    l->setStyleSheet(QStringLiteral("color: #e8ecf1; font-size: 16px;"));
    return l;
}
} // namespace

QString size_text(qint64 bytes) {
    if (bytes < 1024)
        return QString::number(bytes) +
               (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    if (bytes < 1024 * 1024)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KiB");
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

LoadingRing::LoadingRing(const QString& name, const QColor& color, QObject* parent)
    : QObject(parent), mColor(color) {
    setObjectName(name);
}

void LoadingRing::set_color(const QColor& color) {
    mColor = color;
    emit changed();
}

void LoadingRing::set_progress(double fraction) {
    mProgress = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    emit changed();
}

void LoadingRing::add_error() {
    mErrors.append(mProgress);
}

void LoadingRing::clear() {
    mProgress = 0.0;
    mErrors.clear();
    emit changed();
}

void LoadingRing::paint(QPainter& painter, const QRectF& rect) const {
    const QPointF centre = rect.center();
    const double half = rect.width() / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mColor);
    const double r = half * mProgress;
    painter.drawEllipse(centre, r, r);
    QPen pen(ERROR_COLOR);
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (double at : mErrors) {
        const double er = half * at;
        QPolygonF circle;
        for (int i = 0; i <= ERROR_SEGMENTS; ++i) {
            const double a = TWO_PI * i / ERROR_SEGMENTS;
            // From the top, clockwise.
            circle << centre + QPointF(er * std::sin(a), -er * std::cos(a));
        }
        painter.drawPolyline(circle);
    }
    painter.restore();
}

Emblem::Emblem(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("quib_host"));
    mDownload = new LoadingRing(QStringLiteral("download_progress"), DOWNLOAD_COLOR, this);
    mUnpacking = new LoadingRing(QStringLiteral("unpacking_progress"), UNPACKING_COLOR, this);
    mConnections = new QObject(this);
    mConnections->setObjectName(QStringLiteral("connections"));
    connect(mDownload, &LoadingRing::changed, this, qOverload<>(&QWidget::update));
    connect(mUnpacking, &LoadingRing::changed, this, qOverload<>(&QWidget::update));
    setMinimumSize(160, 160);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QList<double> Emblem::connection_angles() const {
    QList<double> out;
    for (QObject* mark : mConnections->children())
        out << mark->property("angle").toDouble();
    return out;
}

void Emblem::set_angle(double radians) {
    mAngle = std::fmod(radians, TWO_PI);
    update();
}

void Emblem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double side = std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The download ring is the outer one, the unpacking ring lies inside it.
    const double outer = side * 0.8;
    const double inner = side * 0.55;
    mDownload->paint(p, QRectF(centre.x() - outer / 2, centre.y() - outer / 2, outer, outer));
    mUnpacking->paint(p, QRectF(centre.x() - inner / 2, centre.y() - inner / 2, inner, inner));

    // The emblem: three arcs turning about the centre.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.save();
    p.translate(centre);
    p.rotate(mAngle * 180.0 / std::numbers::pi);
    QPen pen(EMBLEM_COLOR);
    pen.setWidthF(std::max(2.0, side * 0.03));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const double er = side * 0.18;
    for (int i = 0; i < 3; ++i)
        p.drawArc(QRectF(-er, -er, 2 * er, 2 * er), i * 120 * 16, 80 * 16);
    p.restore();

    // One mark per connection, evenly around.
    const double mr = side * 0.45;
    const double dot = std::max(3.0, side * 0.025);
    p.setPen(Qt::NoPen);
    p.setBrush(EMBLEM_COLOR);
    for (double a : connection_angles())
        p.drawEllipse(centre + QPointF(mr * std::sin(a), -mr * std::cos(a)), dot, dot);
}

StatusScreen::StatusScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("status_screen"));
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    mEmblem = new Emblem(this);
    layout->addWidget(mEmblem, 1);
    mText = label(QStringLiteral("status_text"), this);
    layout->addWidget(mText);
    mRetry = new QPushButton(QStringLiteral("Retry"), this);
    mRetry->setObjectName(QStringLiteral("retry_button"));
    mRetry->setMinimumSize(140, 56);
    mRetry->hide();
    layout->addWidget(mRetry, 0, Qt::AlignHCenter);
    connect(mRetry, &QPushButton::clicked, this, &StatusScreen::retry_pressed);

    mConfirmation = new QWidget(this);
    mConfirmation->setObjectName(QStringLiteral("confirmation"));
    auto* column = new QVBoxLayout(mConfirmation);
    mQuestion = label(QStringLiteral("question"), mConfirmation);
    column->addWidget(mQuestion);
    auto* row = new QHBoxLayout;
    mRun = new QPushButton(QStringLiteral("Run"), mConfirmation);
    mRun->setObjectName(QStringLiteral("run_button"));
    mDontRun = new QPushButton(QStringLiteral("Don't run"), mConfirmation);
    mDontRun->setObjectName(QStringLiteral("dont_run_button"));
    for (QPushButton* b : {mRun, mDontRun}) {
        b->setMinimumSize(140, 56);
        row->addWidget(b);
    }
    column->addLayout(row);
    layout->addWidget(mConfirmation);
    mConfirmation->hide();
    connect(mRun, &QPushButton::clicked, this, &StatusScreen::run_pressed);
    connect(mDontRun, &QPushButton::clicked, this, &StatusScreen::dont_run_pressed);
    resize(480, 480);
}

void StatusScreen::set_quib_download_progress(double fraction) {
    mEmblem->download_ring()->set_progress(fraction);
}

void StatusScreen::set_quib_unpacking_progress(double fraction) {
    mEmblem->unpacking_ring()->set_progress(fraction);
}

void StatusScreen::add_error() {
    mEmblem->download_ring()->add_error();
    mEmblem->unpacking_ring()->add_error();
    mEmblem->update();
}

void StatusScreen::set_connection_count(int n) {
    QObject* holder = mEmblem->connections();
    qDeleteAll(holder->children());
    for (int i = 0; i < n; ++i) {
        auto* mark = new QObject(holder);
        mark->setObjectName(QStringLiteral("connection") + QString::number(i + 1));
        mark->setProperty("angle", i * TWO_PI / n);
    }
    mEmblem->update();
}

int StatusScreen::connection_count() const {
    return int(mEmblem->connections()->children().size());
}

void StatusScreen::turn(double delta) {
    mEmblem->set_angle(mEmblem->angle() - EMBLEM_SPEED * delta);
}

void StatusScreen::reset_progress() {
    mEmblem->download_ring()->clear();
    mEmblem->unpacking_ring()->clear();
}

void StatusScreen::set_text(const QString& text) {
    mText->setText(text);
}

QString StatusScreen::text() const {
    return mText->text();
}

void StatusScreen::set_retry_shown(bool shown) {
    mRetry->setVisible(shown);
}

bool StatusScreen::retry_shown() const {
    return !mRetry->isHidden();
}

void StatusScreen::show_confirmation(const QString& address, const QString& host, qint64 size,
                                     int files) {
    const QString from =
        host.isEmpty() || host == address ? address : host + QStringLiteral(" (") + address + u')';
    mQuestion->setText(QStringLiteral("Run the quib from ") + from + QStringLiteral("?\n") +
                       size_text(size) + QStringLiteral(", ") + QString::number(files) +
                       (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files")));
    mConfirmation->show();
}

void StatusScreen::hide_confirmation() {
    mConfirmation->hide();
}

bool StatusScreen::confirmation_shown() const {
    return !mConfirmation->isHidden();
}

QString StatusScreen::confirmation_text() const {
    return mQuestion->text();
}

void StatusScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), BACKGROUND);
}

} // namespace quib_host
