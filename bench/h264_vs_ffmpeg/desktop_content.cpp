// Content that looks like a desktop: still windows of text, a region that scrolls, a moving
// video in a corner and a clock, all a function of the frame number at 25 frames a second.
// The frame number is drawn as 16 black or white cells (16x16 pixels, most significant bit
// first) along the top-left edge, so that a recording's frames can be matched with the
// frames as drawn.
// Usage:
//   bench_desktop_content               show it full screen, advancing 25 times a second
//   bench_desktop_content --render      for each frame number on standard input, write that
//                                       frame as rgb24 to standard output
//   bench_desktop_content --read-codes  read 256x16 gray pictures (the cells) from standard
//                                       input and print the frame number of each
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int Width = 1920, Height = 1080, Rate = 25;
constexpr int CodeBits = 16, CodeCell = 16;

const char* const Words[] = {"screen",  "recorder", "frame",  "window", "settings", "codec",
                             "quality", "desktop",  "moving", "still",  "picture",  "sound",
                             "file",    "format",   "player", "browser"};

QString LineText(int line) {
    QString text = QStringLiteral("%1  ").arg(line, 4);
    for (int w = 0; w < 9; ++w)
        text += QLatin1String(Words[(line * 7 + w * 3) % 16]) + u' ';
    return text;
}

void DrawWindow(QPainter& p, const QRect& r, const QString& title) {
    p.fillRect(r.adjusted(4, 4, 4, 4), QColor(0, 0, 0, 60));
    p.fillRect(r, QColor(250, 250, 250));
    p.fillRect(QRect(r.left(), r.top(), r.width(), 30), QColor(60, 90, 150));
    p.setPen(Qt::white);
    p.drawText(r.left() + 10, r.top() + 21, title);
}

void Paint(QPainter& p, int frame) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    p.setFont(font);
    QLinearGradient sky(0, 0, 0, Height);
    sky.setColorAt(0, QColor(40, 100, 140));
    sky.setColorAt(1, QColor(20, 50, 80));
    p.fillRect(0, 0, Width, Height, sky);

    // A still editor window.
    const QRect editor(60, 60, 860, 720);
    DrawWindow(p, editor, QStringLiteral("notes.txt - Editor"));
    p.setPen(QColor(30, 30, 30));
    for (int line = 0; line < 38; ++line)
        p.drawText(editor.left() + 12, editor.top() + 52 + line * 18, LineText(line));

    // A window whose text scrolls, three pixels a frame.
    const QRect browser(980, 60, 880, 600);
    DrawWindow(p, browser, QStringLiteral("Log - Viewer"));
    const QRect page = browser.adjusted(0, 30, 0, 0);
    p.save();
    p.setClipRect(page);
    const int scroll = frame * 3, lineHeight = 20;
    const int first = scroll / lineHeight;
    p.setPen(QColor(20, 60, 20));
    for (int i = 0; i <= page.height() / lineHeight + 1; ++i)
        p.drawText(page.left() + 12, page.top() + 16 + i * lineHeight - scroll % lineHeight,
                   LineText(first + i + 1000));
    p.restore();

    // A video in the lower right corner: soft moving colours and a ball.
    const QRect video(1380, 700, 480, 270);
    const double t = frame / double(Rate);
    QRadialGradient glow(video.left() + 240 + 180 * std::sin(t * 0.9),
                         video.top() + 135 + 90 * std::cos(t * 1.3), 260);
    glow.setColorAt(0, QColor::fromHsv(int(t * 40) % 360, 180, 250));
    glow.setColorAt(1, QColor::fromHsv(int(t * 40 + 180) % 360, 200, 90));
    p.fillRect(video, glow);
    p.setBrush(QColor(240, 220, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(video.left() + 240 + 200 * std::cos(t * 2.1),
                          video.top() + 135 + 100 * std::sin(t * 3.3)),
                  30, 30);
    p.setBrush(Qt::NoBrush);

    // The task bar with a clock.
    p.fillRect(0, Height - 40, Width, 40, QColor(35, 35, 40));
    p.setPen(Qt::white);
    const int seconds = frame / Rate;
    p.drawText(Width - 90, Height - 14,
               QStringLiteral("%1:%2")
                   .arg(seconds / 60, 2, 10, QChar('0'))
                   .arg(seconds % 60, 2, 10, QChar('0')));

    for (int bit = 0; bit < CodeBits; ++bit) {
        const bool on = (frame >> (CodeBits - 1 - bit)) & 1;
        p.fillRect(bit * CodeCell, 0, CodeCell, CodeCell, on ? Qt::white : Qt::black);
    }
}

class TDesktopContent : public QRasterWindow {
public:
    TDesktopContent() {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(screen()->geometry());
        FClock.start();
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const int frame = int(FClock.elapsed() * Rate / 1000) % (1 << CodeBits);
            if (frame != FFrame) {
                FFrame = frame;
                update();
            }
        });
        FTimer.start(5);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Paint(p, FFrame);
    }

private:
    QElapsedTimer FClock;
    QTimer FTimer;
    int FFrame = 0;
};

int Render() {
    QImage image(Width, Height, QImage::Format_RGB32);
    std::string line;
    while (std::getline(std::cin, line)) {
        {
            QPainter p(&image);
            Paint(p, std::stoi(line));
        }
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < Height; ++y)
            if (std::fwrite(rgb.constScanLine(y), 3, Width, stdout) != size_t(Width))
                return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int ReadCodes() {
    std::vector<unsigned char> cells(CodeBits * CodeCell * CodeCell);
    while (std::fread(cells.data(), 1, cells.size(), stdin) == cells.size()) {
        int frame = 0;
        for (int bit = 0; bit < CodeBits; ++bit) {
            const int middle = (CodeCell / 2) * CodeBits * CodeCell + bit * CodeCell + CodeCell / 2;
            frame = frame * 2 + (cells[middle] > 128 ? 1 : 0);
        }
        std::printf("%d\n", frame);
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--read-codes") == 0)
        return ReadCodes();
    QGuiApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--render") == 0)
        return Render();
    TDesktopContent window;
    window.show();
    return app.exec();
}
