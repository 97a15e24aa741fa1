// Time to repaint a busy 240x320 phone screen — fills, a dozen icons
// blended by their alpha, about twenty lines of text — against a baseline
// measured in the same run: filling the same frame with one colour.
//
//   graphics_bench [--frames N] [--only busy|fill]
//
// Prints one line per figure. For an instruction count, which does not
// depend on the machine's load, run bench/graphics/callgrind.sh.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "QFontMetrics.h"
#include "QPainter.h"
#include "QPixmap.h"
#include "Qt.h"

namespace {

constexpr int ScreenW = 240, ScreenH = 320;

// Builds a 20x20 disc with a soft rim, so that drawing it needs real alpha blending and not a
// plain copy.
QPixmap makeIcon(int i) {
    QImage img(20, 20);
    // Multiplying by i + 1 keeps icon 0 from being black, and the mask drops what overflows 24
    // bits: i = 4 gives 0x123de11, kept as 0x23de11.
    const QRgb color = 0xff000000u | (0x3a5f9du * static_cast<QRgb>(i + 1) & 0xffffffu);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Pixels run from 0 to 19, so the centre lies at 9.5, between two of them. Coverage is
            // full up to a distance of 8.5 and falls to nothing at 9.5: pixel (1, 9) is about 8.51
            // away, which gives 0.985 and alpha 251.
            const double d = std::hypot(x - 9.5, y - 9.5);
            const double cover = std::clamp(9.5 - d, 0.0, 1.0);
            img.setPixel(x, y, (color & 0xffffffu) | (QRgb(std::lround(cover * 255)) << 24));
        }
    return QPixmap::fromImage(img);
}

// Icons are made once, outside the timed loops. paintBusyScreen uses indexes 0 and 1 for the bar
// and 2 to 11 for its ten rows, so a further row needs a further icon.
struct Scene {
    std::vector<QPixmap> icons;
    Scene() {
        for (int i = 0; i < 12; ++i) icons.push_back(makeIcon(i));
    }
};

// The first fill covers the whole frame, so nothing left by an earlier frame or by fillFrame shows
// through, and each call does the same work.
void paintBusyScreen(QImage& frame, const Scene& s) {
    QPainter p(&frame);
    p.fillRect(frame.rect(), QColor(250, 250, 250));
    p.fillRect(QRect(0, 0, ScreenW, 24), QColor(30, 60, 120));
    p.setPen(QColor(255, 255, 255));
    p.setFont(QFont(14, true));
    p.drawText(QRect(0, 0, ScreenW, 24), Qt::AlignCenter, "Trivane");
    p.fillRect(QRect(0, 24, ScreenW, 30), QColor(215, 222, 235));
    p.drawPixmap(50, 29, s.icons[0]);
    p.drawPixmap(170, 29, s.icons[1]);

    p.setFont(QFont());
    // Taken after setFont, as the names must be shortened by the width of the font that draws
    // them, not the bold title font.
    const QFontMetrics fm(p.font());
    for (int i = 0; i < 10; ++i) {
        // Rows are 22 pixels high: the first starts at 56, the last at 254 and ends just above the
        // text at 276.
        const int y = 56 + i * 22;
        p.save();
        p.translate(0, y);
        // This rectangle includes y, while the drawing calls below count from the row's own top at
        // 0.
        p.setClipRect(QRect(0, y, ScreenW, 22));
        if (i == 3) p.fillRect(QRect(0, 0, ScreenW, 22), QColor(40, 100, 220, 90));
        p.drawPixmap(4, 1, s.icons[static_cast<size_t>(2 + i)]);
        p.setPen(QColor(20, 20, 20));
        const QString name =
            QString("/mnt/sd/Movies/holiday-clip-") + QString::number(i) + ".3gp converted to mp4";
        p.drawText(QRect(28, 0, 208, 22), Qt::AlignVCenter, fm.elidedText(name, 208));
        p.setPen(QColor(225, 225, 225));
        p.drawLine(0, 21, ScreenW - 1, 21);
        // Drops the row's translation, clip and pen; otherwise the offsets would add up from row
        // to row.
        p.restore();
    }
    p.setPen(QColor(60, 60, 60));
    p.drawText(QRect(4, 276, 232, 20), Qt::WordBreak,
               "Choose Encode and a format; the converter runs until it is done.");
    p.fillRect(QRect(0, 296, ScreenW, 24), QColor(30, 60, 120));
    p.setPen(QColor(255, 255, 255));
    p.setFont(QFont(13, true));
    p.drawText(QRect(6, 296, 100, 24), Qt::AlignLeft | Qt::AlignVCenter, "Options");
    p.drawText(QRect(134, 296, 100, 24), Qt::AlignRight | Qt::AlignVCenter, "Exit");
}

// The low byte of i changes the blue part, so successive frames get different opaque colours,
// repeating after 256.
void fillFrame(QImage& frame, int i) { frame.fill(0xff000000u | static_cast<QRgb>(i & 0xff)); }

// Microseconds per frame: the best of several runs of `frames` frames.
template <typename F>
double microsPerFrame(int frames, F&& paint) {
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) paint(i);
        const auto t1 = std::chrono::steady_clock::now();
        // The fastest run is the one least disturbed by other load. Dividing by frames relies on
        // main keeping it at 1 or more.
        best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count() / frames);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 200;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        // An option given last without its value falls through to the usage message. A count that
        // is not a number reads as 0 and is raised to 1.
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--frames N] [--only busy|fill]\n", argv[0]);
            return 2;
        }
    }
    QImage frame(ScreenW, ScreenH, QImage::Format_RGB32);
    const Scene scene;
    // This also happens under --only, so a count over the whole process includes making the icons
    // and one busy frame, even for fill.
    paintBusyScreen(frame, scene);  // warm the glyph and font caches

    // Under callgrind: just paint, the tool counts.
    if (only == "busy") {
        for (int i = 0; i < frames; ++i) paintBusyScreen(frame, scene);
        std::printf("painted %d busy frames\n", frames);
        return 0;
    }
    if (only == "fill") {
        for (int i = 0; i < frames; ++i) fillFrame(frame, i);
        std::printf("filled %d frames\n", frames);
        return 0;
    }

    // Both figures use the same frame and the same number of repetitions, which makes their ratio
    // meaningful.
    const double fill = microsPerFrame(frames, [&](int i) { fillFrame(frame, i); });
    const double busy = microsPerFrame(frames, [&](int) { paintBusyScreen(frame, scene); });
    std::printf("frame: %dx%d RGB32, %d frames per run, best of 5 runs\n", ScreenW, ScreenH,
                frames);
    std::printf("baseline_fill_us_per_frame: %.2f\n", fill);
    std::printf("busy_screen_us_per_frame: %.2f\n", busy);
    std::printf("busy_screen_over_fill_ratio: %.1f\n", busy / fill);
    std::printf("busy_screen_frames_per_second: %.0f\n", 1e6 / busy);
    std::printf("instruction counts: bench/graphics/callgrind.sh %s\n", argv[0]);
    return 0;
}
