/*
 * Turns an image into a single-frame GIF. The most frequent colours become a palette stored from
 * index 1 on, since index 0 stands for transparent pixels, and each row is then written as indices
 * of the closest palette colours. Once the GIF handle is open, a failed step clears ok, which
 * skips the writes that follow but still reaches the close and the freeing of the colour map.
 */
#include "GifWriter.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Squared distance is enough for comparing; its largest value, 3 * 255 * 255 = 195075, fits an
// int.
int distance2(QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// The palette: the most frequent colours, up to 255 of them, with colours
// first reduced to 5 bits a channel when there are more than that.
std::vector<QRgb> choosePalette(const QImage& img) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) >= 128) ++counts[p & 0xffffff];
        }
    if (counts.size() > 255) {
        std::map<QRgb, int> reduced;
        // Clearing the low three bits merges close colours and adds up their counts: 0x123456 is
        // counted under 0x103050.
        for (const auto& [c, n] : counts) reduced[c & 0xf8f8f8] += n;
        counts = reduced;
    }
    std::vector<std::pair<int, QRgb>> byCount;
    // Negated counts make the ascending sort put the most frequent colour first; equal counts are
    // ordered by colour value.
    for (const auto& [c, n] : counts) byCount.push_back({-n, c});
    std::sort(byCount.begin(), byCount.end());
    std::vector<QRgb> palette;
    for (size_t i = 0; i < byCount.size() && i < 255; ++i) palette.push_back(byCount[i].second);
    return palette;
}

}  // namespace

bool writeGif(const QImage& image, const std::string& path) {
    if (image.isNull()) return false;
    const std::vector<QRgb> palette = choosePalette(image);
    // giflib wants a power of two: 4 colours plus the transparent entry give 8, the full 255 give
    // 256.
    int size = 2;
    while (size < static_cast<int>(palette.size()) + 1) size *= 2;

    std::vector<GifColorType> colors(static_cast<size_t>(size), GifColorType{255, 255, 255});
    for (size_t i = 0; i < palette.size(); ++i)
        colors[i + 1] = GifColorType{static_cast<GifByteType>(qRed(palette[i])),
                                     static_cast<GifByteType>(qGreen(palette[i])),
                                     static_cast<GifByteType>(qBlue(palette[i]))};
    ColorMapObject* map = GifMakeMapObject(size, colors.data());
    if (!map) return false;

    // Opened here rather than by giflib, which would make the file
    // readable by its owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = 0;
    GifFileType* gif = fd >= 0 ? EGifOpenFileHandle(fd, &err) : nullptr;
    if (!gif) {
        // Without a GIF handle the descriptor is still ours to close; otherwise EGifCloseFile
        // closes it.
        if (fd >= 0) ::close(fd);
        GifFreeMapObject(map);
        return false;
    }
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK;
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.UserInputFlag = false;
    gcb.DelayTime = 0;
    gcb.TransparentColor = 0;
    GifByteType ext[4];
    const size_t extLen = EGifGCBToExtension(&gcb, ext);
    ok = ok &&
         EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extLen), ext) == GIF_OK;
    ok = ok && EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;

    std::vector<GifPixelType> row(static_cast<size_t>(image.width()));
    // Remembers the index found for each colour, so the palette is searched once per distinct
    // colour.
    std::map<QRgb, GifPixelType> nearest;
    for (int y = 0; ok && y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) < 128) {
                row[static_cast<size_t>(x)] = 0;
                continue;
            }
            const QRgb c = p & 0xffffff;
            auto it = nearest.find(c);
            if (it == nearest.end()) {
                // An opaque pixel was counted by choosePalette under the same alpha threshold, so
                // the palette has at least this entry.
                size_t best = 0;
                for (size_t i = 1; i < palette.size(); ++i)
                    if (distance2(palette[i], c) < distance2(palette[best], c)) best = i;
                // The shift by one skips the transparent index; best is at most 254, so the result
                // fits a byte.
                it = nearest.emplace(c, static_cast<GifPixelType>(best + 1)).first;
            }
            row[static_cast<size_t>(x)] = it->second;
        }
        ok = EGifPutLine(gif, row.data(), image.width()) == GIF_OK;
    }
    // The close stands before && so that it runs even when ok is already false.
    ok = EGifCloseFile(gif, &err) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok;
}
