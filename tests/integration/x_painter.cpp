// Covers the X screen with a busy picture until killed: a gradient, a noisy
// "photo", text on flat areas and thin lines. Prints "painted" once drawn.
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QScreen>

#include <cstdio>

namespace {
class Picture : public QRasterWindow {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width(), h = height();
        QLinearGradient g(0, 0, w, h);
        g.setColorAt(0, QColor(0x10, 0x40, 0xc0));
        g.setColorAt(1, QColor(0xf0, 0xa0, 0x20));
        p.fillRect(0, 0, w, h / 2, g);
        QImage noise(w / 2, h / 2, QImage::Format_RGB32);
        QRandomGenerator rng(7);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y,
                               qRgb((x * 3 + int(rng.bounded(40))) & 0xff,
                                    (y * 5 + int(rng.bounded(40))) & 0xff,
                                    int(rng.bounded(256)) / 4 + 90));
        p.drawImage(0, h / 2, noise);
        p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
        p.setPen(Qt::black);
        for (int i = 0; i < 8; ++i)
            p.drawText(w / 2 + 4, h / 2 + 12 + i * 12, QStringLiteral("tuvi %1 encodings").arg(i));
        p.setPen(QColor(0xcc, 0x22, 0x22));
        for (int x = 0; x < w; x += 7)
            p.drawLine(x, 0, x + 3, h / 4);
        if (!mPainted) {
            mPainted = true;
            std::printf("painted\n");
            std::fflush(stdout);
        }
    }

  private:
    bool mPainted = false;
};
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    Picture w;
    w.setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    w.setGeometry(app.primaryScreen()->geometry());
    w.show();
    return app.exec();
}
