/*
 * Draws each picture with code alone: a function makes a Canvas, fills shapes on it from back to
 * front and returns its image. Most outlines come from filling a dark shape and then a lighter one
 * set in by about a unit, so the order of the fills matters and the two sets of coordinates must
 * change together. Small pictures use one unit per pixel, while the program icon is laid out on 48
 * units and scaled. The two functions at the end pair the images with the file names they are to
 * be saved under.
 */
#include "Icons.h"

#include <cmath>

#include "Canvas.h"

namespace {

// One palette for every picture: flat colours, each with a darker edge.
const QColor Blue(47, 111, 214), BlueDark(29, 76, 158), BlueLight(150, 190, 245);
const QColor Orange(236, 128, 26);
const QColor Green(38, 150, 66), GreenDark(24, 110, 46);
const QColor Red(214, 62, 54), RedDark(160, 40, 34);
const QColor Yellow(247, 201, 72), YellowBack(226, 172, 44), YellowDark(178, 128, 22);
const QColor Paper(255, 255, 255), PaperEdge(110, 120, 138), PaperLine(170, 180, 196),
    Fold(214, 221, 232);
const QColor Slate(200, 210, 226), SlateDark(60, 74, 96);
const QColor White(255, 255, 255);

constexpr double Pi = 3.14159265358979323846;

// A sheet of paper with a folded corner, at x0 (12.5 wide, 17 tall).
void page(Canvas& c, double x0, double y0 = 1.5) {
    // f is the side of the folded corner, cut diagonally from the top right.
    const double w = 12.5, h = 17, f = 4;
    c.fill(polygon({{x0, y0}, {x0 + w - f, y0}, {x0 + w, y0 + f}, {x0 + w, y0 + h}, {x0, y0 + h}}),
           PaperEdge);
    // The 0.4 keeps the border even along the slanted edge: the corner points move 1.4 across the
    // diagonal's direction, and 1.4 / sqrt(2) is about 1 unit.
    c.fill(polygon({{x0 + 1, y0 + 1},
                    {x0 + w - f - 0.4, y0 + 1},
                    {x0 + w - 1, y0 + f + 0.4},
                    {x0 + w - 1, y0 + h - 1},
                    {x0 + 1, y0 + h - 1}}),
           Paper);
    // The fold is painted over the paper, on the inner side of the cut.
    c.fill(polygon({{x0 + w - f, y0}, {x0 + w - f, y0 + f}, {x0 + w, y0 + f}}), PaperEdge);
    c.fill(polygon({{x0 + w - f + 0.9, y0 + 1.9},
                    {x0 + w - f + 0.9, y0 + f - 0.9},
                    {x0 + w - 1.9, y0 + f - 0.9}}),
           Fold);
}

void pageLines(Canvas& c, double x0, double y0, int count) {
    // Lines are 3 units apart and the last one is shorter: a count of 3 from y = 7.5 gives 7.5,
    // 10.5 and 13.5, with widths 6.5, 6.5 and 4.
    for (int i = 0; i < count; ++i)
        c.fill(rect(x0, y0 + i * 3, i == count - 1 ? 4 : 6.5, 1), PaperLine);
}

// An arrow pointing right, from x1 to x2 at height y.
Shape arrowRight(double x1, double x2, double y) {
    // The shaft stops 3 short of the tip, so that its round end, which reaches 1.35 further, stays
    // hidden inside the head.
    return capsule(x1, y, x2 - 3, y, 1.35) |
           polygon({{x2 - 4.5, y - 4.2}, {x2, y}, {x2 - 4.5, y + 4.2}});
}

// An arrowhead at the clockwise end of an arc (angle in degrees from 12
// o'clock), centred on radius r, half as wide as `half`.
Shape arcHead(double cx, double cy, double r, double angle, double half, double length) {
    const double a = angle * Pi / 180;
    // The cosine is subtracted because y grows downwards: at 90 degrees the point is (cx + r, cy),
    // outwards is (1, 0) and clockwise is (0, 1), straight down.
    const double ex = cx + r * std::sin(a), ey = cy - r * std::cos(a);
    const double rx = std::sin(a), ry = -std::cos(a);  // outwards
    const double tx = std::cos(a), ty = std::sin(a);   // clockwise
    // The base reaches half to either side of radius r, and the tip lies length ahead along the
    // tangent.
    return polygon({{ex + rx * half, ey + ry * half},
                    {ex + tx * length, ey + ty * length},
                    {ex - rx * half, ey - ry * half}});
}

QImage video() {
    Canvas c(20, 20);
    c.fill(roundedRect(1, 4.5, 12.5, 11, 2.2), BlueDark);
    c.fill(roundedRect(2, 5.5, 10.5, 9, 1.4), Blue);
    c.fill(polygon({{12.5, 10}, {19, 5}, {19, 15}}), BlueDark);
    c.fill(polygon({{14.3, 10}, {18, 7.1}, {18, 12.9}}), Blue);
    c.fill(circle(5.2, 8.6, 1.6), BlueLight);
    return c.image();
}

QImage audio() {
    Canvas c(20, 20);
    // With y growing downwards, a negative angle lifts the right end of the ellipse.
    c.fill(ellipse(5.3, 15.6, 3.1, 2.3, -20), Orange);
    c.fill(ellipse(14.6, 13.6, 3.1, 2.3, -20), Orange);
    c.fill(rect(7.1, 4.2, 1.7, 11.4), Orange);
    c.fill(rect(16.4, 2.2, 1.7, 11.4), Orange);
    c.fill(polygon({{7.1, 4.2}, {18.1, 2.0}, {18.1, 5.4}, {7.1, 7.6}}), Orange);
    return c.image();
}

// "Input file": a page with an arrow going in.
QImage inputFile() {
    Canvas c(20, 20);
    page(c, 6.5);
    pageLines(c, 9.5, 7.5, 3);
    // Painted last, because the arrow's tip at 12.5 lies over the page, which starts at 6.5.
    c.fill(arrowRight(0.8, 12.5, 13.5), Green);
    return c.image();
}

// "Output file": a page with an arrow coming out.
QImage outputFile() {
    Canvas c(20, 20);
    page(c, 1);
    pageLines(c, 3.5, 7.5, 3);
    c.fill(arrowRight(7.5, 19.2, 13.5), Orange);
    return c.image();
}

QImage encode() {
    Canvas c(20, 20);
    const double r = 6.2;
    // The two arcs are half a turn apart. A head of length 4 at radius 6.2 reaches about 33
    // degrees further, to 173, which leaves a gap before the other arc starts at 205.
    c.fill(arc(10, 10, r - 1.6, r + 1.6, 25, 140) | arcHead(10, 10, r, 140, 3.6, 4), Green);
    c.fill(arc(10, 10, r - 1.6, r + 1.6, 205, 320) | arcHead(10, 10, r, 320, 3.6, 4), Green);
    return c.image();
}

QImage openFolder() {
    Canvas c(20, 20);
    const Shape back = polygon({{1, 3.5}, {7, 3.5}, {8.5, 5}, {17.5, 5}, {17.5, 17}, {1, 17}});
    c.fill(back, YellowDark);
    c.fill(polygon({{2, 4.5}, {6.6, 4.5}, {8.1, 6}, {16.5, 6}, {16.5, 16}, {2, 16}}), YellowBack);
    // The front, a slanted panel, covers the lower part of the back.
    c.fill(polygon({{4.2, 8.5}, {19.5, 8.5}, {16.4, 17.5}, {1, 17.5}}), YellowDark);
    c.fill(polygon({{5, 9.6}, {18, 9.6}, {15.6, 16.5}, {2.5, 16.5}}), Yellow);
    return c.image();
}

QImage save() {
    Canvas c(20, 20);
    const Shape corner = polygon({{14.5, 0}, {20, 0}, {20, 5.5}});
    c.fill(roundedRect(1.5, 1.5, 17, 17, 2) - corner, BlueDark);
    // This cut runs parallel to the outer one, about 1.1 units further in, so the dark edge
    // continues along the missing corner.
    c.fill(roundedRect(2.5, 2.5, 15, 15, 1.2) - polygon({{13.9, 1}, {19, 1}, {19, 6.1}}), Blue);
    c.fill(rect(5.5, 2.5, 8, 5.5), Slate);
    c.fill(rect(10.5, 3.5, 2, 3.5), SlateDark);
    c.fill(roundedRect(4.5, 10.5, 11, 7, 1), Paper);
    c.fill(rect(6, 12.5, 8, 1), PaperLine);
    c.fill(rect(6, 15, 6, 1), PaperLine);
    return c.image();
}

QImage about() {
    Canvas c(20, 20);
    c.fill(circle(10, 10, 9), BlueDark);
    c.fill(circle(10, 10, 8), Blue);
    c.fill(circle(10, 5.6, 1.5), White);
    c.fill(roundedRect(8.8, 8.3, 2.4, 7.6, 0.6), White);
    return c.image();
}

QImage exitIcon() {
    Canvas c(20, 20);
    c.fill(circle(10, 10, 9), RedDark);
    c.fill(circle(10, 10, 8), Red);
    // The ring is open for 38 degrees on either side of 12 o'clock, and the upright bar passes
    // through that gap.
    c.fill(arc(10, 10.6, 3.5, 5.2, 38, 322), White);
    c.fill(capsule(10, 4, 10, 9.4, 0.95), White);
    return c.image();
}

// Drawn on a 48-unit square, made at size x size pixels.
QImage programIcon(int size = 48) {
    // 48.0 keeps the division in floating point; with integers, sizes below 48 would get scale 0.
    Canvas c(size, size, size / 48.0);
    const Shape tile = roundedRect(2, 2, 44, 44, 10);
    c.fill(tile, BlueDark);
    c.fillVertical(roundedRect(3.2, 3.2, 41.6, 41.6, 9), QColor(70, 140, 235), QColor(32, 84, 172),
                   3, 45);
    // Film edges.
    for (int i = 0; i < 5; ++i) {
        // The partly transparent white lets the gradient show through; the last mark runs from y =
        // 36 to 40.2, still on the tile.
        c.fill(roundedRect(6, 8 + i * 7, 3.5, 4.2, 1), QColor(255, 255, 255, 120));
        c.fill(roundedRect(38.5, 8 + i * 7, 3.5, 4.2, 1), QColor(255, 255, 255, 120));
    }
    // A play sign inside a turning arrow: media, converted.
    const double r = 13;
    c.fill(arc(24, 24, r - 2.2, r + 2.2, 210, 340) | arcHead(24, 24, r, 340, 5, 6), Orange);
    // Arc and head are joined into one shape because the colour is not fully opaque: filled one
    // after the other, their overlap would come out denser.
    c.fill(arc(24, 24, r - 2.2, r + 2.2, 30, 160) | arcHead(24, 24, r, 160, 5, 6),
           QColor(255, 255, 255, 235));
    c.fill(polygon({{19.5, 16}, {32, 24}, {19.5, 32}}), White);
    return c.image();
}

QImage folder() {
    Canvas c(20, 20);
    // The back needs to reach only y = 10, since the front panel covers it from y = 7 down.
    c.fill(polygon({{1, 3.5}, {7, 3.5}, {8.5, 5}, {17.5, 5}, {17.5, 10}, {1, 10}}), YellowDark);
    c.fill(polygon({{2, 4.5}, {6.6, 4.5}, {8.1, 6}, {16.5, 6}, {16.5, 10}, {2, 10}}), YellowBack);
    c.fill(roundedRect(1, 7, 18, 10.5, 1.2), YellowDark);
    c.fill(rect(2, 8, 16, 8.5), Yellow);
    return c.image();
}

QImage file() {
    Canvas c(20, 20);
    // 3.75 centres the page, which is 12.5 wide, on 20 units.
    page(c, 3.75);
    pageLines(c, 6.5, 8, 3);
    return c.image();
}

QImage questionMark() {
    Canvas c(32, 32);
    c.fill(circle(16, 16, 15), BlueDark);
    c.fill(circle(16, 16, 13.8), Blue);
    // The arc runs past 12 o'clock: 480 is 120 degrees on the next turn, so it spans 195 degrees.
    c.fill(arc(16, 11.8, 3.3, 6.5, 285, 480), White);
    // The half width 1.6 matches half the ring's thickness, (6.5 - 3.3) / 2, so the stroke stays
    // even where the pieces meet.
    c.fill(capsule(19.4, 15.2, 16.2, 17.6, 1.6) | capsule(16.2, 17.6, 16.2, 19.6, 1.6), White);
    c.fill(circle(16.2, 24.3, 2.0), White);
    return c.image();
}

}  // namespace

std::vector<Picture> drawAllPictures() {
    return {
        {"img/video.png", video()},
        {"img/audio.png", audio()},
        {"img/file.png", inputFile()},
        {"img/formato.png", outputFile()},
        {"img/encode.png", encode()},
        {"img/open.png", openFolder()},
        {"img/save.png", save()},
        {"img/about.png", about()},
        {"img/exit.png", exitIcon()},
        {"img/icon.png", programIcon()},
        {"res/FMMS_Personal_Folder_S.gif", folder()},
        {"res/FMMS_Personal_File_S.gif", file()},
        {"res/Dialog_Question_Mark.gif", questionMark()},
    };
}

std::vector<Picture> drawDesktopIcons(const std::vector<int>& sizes) {
    std::vector<Picture> icons;
    // The icon is drawn anew for each size instead of being resized, so its edges are sampled at
    // the final resolution. A size of 32 goes to the 32x32 folder; an empty list gives no
    // pictures.
    for (int size : sizes) {
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        icons.push_back({"icons/hicolor/" + dim + "/apps/trivane.png", programIcon(size)});
    }
    return icons;
}
