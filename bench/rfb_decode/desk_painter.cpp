// Covers the X screen with a busy desktop until killed: a window of text on a
// flat background, a photo-like picture (smooth shapes with fine grain) and a
// gradient. Prints "painted" once drawn.
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QScreen>

#include <cmath>
#include <cstdio>

namespace {
QImage photo(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            const double sky = 0.5 + 0.5 * std::sin(u * 5.1 + std::cos(v * 3.7) * 2.0);
            const double hill = v > 0.55 + 0.12 * std::sin(u * 9.0) ? 1.0 : 0.0;
            const int grain = int(rng.bounded(3)) - 1;
            const int r = int(60 + 120 * sky * (1 - hill) + 40 * hill) + grain;
            const int g = int(90 + 100 * sky * (1 - hill) + 110 * hill * (0.6 + 0.4 * u)) + grain;
            const int b = int(150 + 90 * (1 - v) * (1 - hill) + 30 * hill) + grain;
            img.setPixel(x, y,
                         qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)));
        }
    return img;
}

class Desk : public QRasterWindow {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width(), h = height();
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, QColor(0x20, 0x30, 0x70));
        g.setColorAt(1, QColor(0xe0, 0x90, 0x40));
        p.fillRect(0, 0, w, h, g);
        // A terminal-like window of text.
        const QRect text(16, 16, w / 2 - 24, h - 32);
        p.fillRect(text, QColor(0xfa, 0xfa, 0xf0));
        p.fillRect(text.x(), text.y(), text.width(), 18, QColor(0x40, 0x60, 0x90));
        p.setPen(Qt::white);
        p.drawText(text.x() + 6, text.y() + 13, QStringLiteral("tuvi - terminal"));
        p.setPen(QColor(0x20, 0x20, 0x20));
        QFont f = p.font();
        f.setPixelSize(11);
        p.setFont(f);
        for (int i = 0, y = text.y() + 32; y < text.bottom() - 4; ++i, y += 13)
            p.drawText(text.x() + 6, y,
                       QStringLiteral("%1: remote desktop line %2, encodings and pixels %3")
                           .arg(i * 37 % 1000, 3, 10, QLatin1Char('0'))
                           .arg(i)
                           .arg(i * i % 97));
        // The photo in a frame.
        const QImage img = photo(w / 2 - 40, h / 2);
        p.fillRect(w / 2 + 8, 16, img.width() + 16, img.height() + 16, QColor(0x30, 0x30, 0x30));
        p.drawImage(w / 2 + 16, 24, img);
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
    Desk w;
    w.setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    w.setGeometry(app.primaryScreen()->geometry());
    w.show();
    return app.exec();
}
