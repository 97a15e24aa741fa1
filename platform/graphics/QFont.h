#pragma once

// A font request: a size in pixels and a weight. The typeface is the one the
// current FontEngine provides (DejaVu Sans by default). On this toolkit a
// point is a pixel, so pointSize() and pixelSize() are the same number.
class QFont {
public:
    enum Weight { Light = 25, Normal = 50, DemiBold = 63, Bold = 75, Black = 87 };

    // The toolkit's default: 13 px, regular weight — readable on a
    // 240x320 screen, 15 px from line to line.
    static constexpr int DefaultPixelSize = 13;
    static constexpr int MinPixelSize = 1;
    static constexpr int MaxPixelSize = 256;

    QFont() = default;
    explicit QFont(int pixelSize, bool bold = false) : px(clampSize(pixelSize)), heavy(bold) {}

    int pixelSize() const { return px; }
    // Sizes are clamped to MinPixelSize..MaxPixelSize.
    void setPixelSize(int size) { px = clampSize(size); }
    int pointSize() const { return px; }
    void setPointSize(int size) { setPixelSize(size); }

    bool bold() const { return heavy; }
    void setBold(bool b) { heavy = b; }
    // Weights from DemiBold up draw bold.
    int weight() const { return heavy ? Bold : Normal; }
    void setWeight(int w) { heavy = w >= DemiBold; }

    friend bool operator==(const QFont& a, const QFont& b) = default;

private:
    static constexpr int clampSize(int s) {
        return s < MinPixelSize ? MinPixelSize : (s > MaxPixelSize ? MaxPixelSize : s);
    }

    int px = DefaultPixelSize;
    bool heavy = false;
};
