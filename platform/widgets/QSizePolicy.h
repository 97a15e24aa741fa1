#pragma once

// How a widget wants to be sized by a layout, per direction.
class QSizePolicy {
public:
    enum SizeTypeFlag { MayGrow = 1, ExpMask = 2, MayShrink = 4 };
    enum SizeType {
        Fixed = 0,
        Minimum = MayGrow,
        Maximum = MayShrink,
        Preferred = MayGrow | MayShrink,
        MinimumExpanding = MayGrow | ExpMask,
        Expanding = MayGrow | MayShrink | ExpMask,
    };
    enum ExpandData { NoDirection = 0, Horizontal = 1, Vertical = 2, BothDirections = 3 };

    QSizePolicy() = default;
    QSizePolicy(SizeType hor, SizeType ver) : hor_(hor), ver_(ver) {}
    // The packed form: horizontal type in the low 6 bits, vertical in the
    // next 6, e.g. 455 (7 + 7 * 64) expands both ways. Bits that are no size
    // type give Preferred.
    static QSizePolicy fromPacked(int packed) {
        return {typeOf(packed & 0x3F), typeOf((packed >> 6) & 0x3F)};
    }

    SizeType horData() const { return hor_; }
    SizeType verData() const { return ver_; }
    void setHorData(SizeType t) { hor_ = t; }
    void setVerData(SizeType t) { ver_ = t; }
    bool mayGrowHorizontally() const { return int(hor_) & MayGrow; }
    bool mayGrowVertically() const { return int(ver_) & MayGrow; }
    bool mayShrinkHorizontally() const { return int(hor_) & MayShrink; }
    bool mayShrinkVertically() const { return int(ver_) & MayShrink; }
    ExpandData expanding() const {
        return static_cast<ExpandData>(((int(hor_) & ExpMask) ? Horizontal : 0) |
                                       ((int(ver_) & ExpMask) ? Vertical : 0));
    }

    friend bool operator==(const QSizePolicy&, const QSizePolicy&) = default;

private:
    static SizeType typeOf(int bits) {
        switch (bits) {
            case Fixed:
            case Minimum:
            case Maximum:
            case Preferred:
            case MinimumExpanding:
            case Expanding:
                return static_cast<SizeType>(bits);
            default:
                return Preferred;
        }
    }

    SizeType hor_ = Preferred;
    SizeType ver_ = Preferred;
};
