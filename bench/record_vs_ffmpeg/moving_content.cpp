// A full-screen window whose whole picture changes 30 times a second: coloured bars that
// scroll, a bouncing box and a frame counter. The content the recording benchmarks grab.
// Usage: bench_moving_content [MILLISECONDS between redraws, default 33]
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

namespace {

class TMovingContent : public QRasterWindow {
public:
    explicit TMovingContent(int intervalMs) {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(screen()->geometry());
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            ++FFrame;
            update();
        });
        FTimer.start(intervalMs);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width(), h = height();
        const int bars = 24, barWidth = w / bars + 1;
        const int shift = (FFrame * 12) % (barWidth * 2);
        for (int i = -2; i <= bars; ++i) {
            const int hue = (i * 15 + FFrame * 3) % 360;
            p.fillRect(i * barWidth + shift, 0, barWidth, h, QColor::fromHsv(hue, 200, 220));
        }
        // Diagonal stripes over the lower half, moving the other way.
        p.setPen(QPen(QColor(20, 20, 20), 6));
        for (int x = -h; x < w; x += 40) {
            const int x0 = x - (FFrame * 5) % 40;
            p.drawLine(x0, h, x0 + h / 2, h / 2);
        }
        const int period = 2 * (w - 200);
        const int bx = (FFrame * 17) % period;
        const int by = (FFrame * 11) % (2 * (h - 200));
        p.fillRect(bx < w - 200 ? bx : period - bx, by < h - 200 ? by : 2 * (h - 200) - by, 200,
                   200, Qt::white);
        p.setPen(Qt::black);
        QFont f = p.font();
        f.setPixelSize(64);
        p.setFont(f);
        p.drawText(40, 100, QString::number(FFrame));
    }

private:
    QTimer FTimer;
    int FFrame = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const int intervalMs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 33;
    TMovingContent window(intervalMs);
    window.show();
    return app.exec();
}
