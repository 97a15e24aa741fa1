#pragma once

#include <cstdint>

// A pixel value: 0xAARRGGBB, not premultiplied.
using QRgb = uint32_t;

constexpr int qRed(QRgb c) { return static_cast<int>((c >> 16) & 0xff); }
constexpr int qGreen(QRgb c) { return static_cast<int>((c >> 8) & 0xff); }
constexpr int qBlue(QRgb c) { return static_cast<int>(c & 0xff); }
constexpr int qAlpha(QRgb c) { return static_cast<int>(c >> 24); }
constexpr QRgb qRgba(int r, int g, int b, int a) {
    return (static_cast<QRgb>(a & 0xff) << 24) | (static_cast<QRgb>(r & 0xff) << 16) |
           (static_cast<QRgb>(g & 0xff) << 8) | static_cast<QRgb>(b & 0xff);
}
constexpr QRgb qRgb(int r, int g, int b) { return qRgba(r, g, b, 255); }

// A colour with red, green, blue and alpha channels of 0..255. Alpha 255 is
// opaque. A default-constructed colour is invalid; it paints as opaque black.
class QColor {
public:
    constexpr QColor() = default;
    // Channel values are clamped to 0..255.
    constexpr QColor(int r, int g, int b, int a = 255)
        : value(qRgba(clamp(r), clamp(g), clamp(b), clamp(a))), valid(true) {}
    // From a 0xAARRGGBB value (alpha included, so 0x00ff0000 is transparent red).
    static constexpr QColor fromRgba(QRgb rgba) {
        QColor c;
        c.value = rgba;
        c.valid = true;
        return c;
    }
    // From 0xRRGGBB, opaque.
    static constexpr QColor fromRgb(QRgb rgb) { return fromRgba(rgb | 0xff000000u); }

    constexpr bool isValid() const { return valid; }
    constexpr int red() const { return qRed(value); }
    constexpr int green() const { return qGreen(value); }
    constexpr int blue() const { return qBlue(value); }
    constexpr int alpha() const { return qAlpha(value); }
    constexpr QRgb rgb() const { return value; }

    void setRgb(int r, int g, int b, int a = 255) { *this = QColor(r, g, b, a); }
    void setAlpha(int a) { value = (value & 0x00ffffffu) | (static_cast<QRgb>(clamp(a)) << 24); }

    // Brighter (factor > 100) or darker (factor < 100) by scaling each
    // channel; light(150) is half as bright again, dark(200) half as bright.
    QColor light(int factor = 150) const;
    QColor dark(int factor = 200) const;

    friend constexpr bool operator==(const QColor& a, const QColor& b) {
        return a.valid == b.valid && a.value == b.value;
    }

private:
    static constexpr int clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

    QRgb value = 0xff000000u;
    bool valid = false;
};

// The common colours, by their classic names.
namespace Qt {
inline constexpr QColor black{0, 0, 0};
inline constexpr QColor white{255, 255, 255};
inline constexpr QColor darkGray{128, 128, 128};
inline constexpr QColor gray{160, 160, 164};
inline constexpr QColor lightGray{192, 192, 192};
inline constexpr QColor red{255, 0, 0};
inline constexpr QColor green{0, 255, 0};
inline constexpr QColor blue{0, 0, 255};
inline constexpr QColor transparent{0, 0, 0, 0};
}  // namespace Qt
