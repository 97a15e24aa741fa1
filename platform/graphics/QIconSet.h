#pragma once

#include "QPixmap.h"

// An icon for buttons, tabs and menus, made from one pixmap. The small and
// large forms are made from it on demand by scaling.
class QIconSet {
public:
    // Automatic: the pixmap counts as the large form when it is wider than
    // SmallExtent, else as the small one.
    enum Size { Automatic = 0, Small = 1, Large = 2 };
    static constexpr int SmallExtent = 16;
    static constexpr int LargeExtent = 32;

    QIconSet() = default;
    QIconSet(const QPixmap& pixmap,
             Size size = Automatic);  // NOLINT: implicit as in the classic API

    bool isNull() const { return pix.isNull(); }
    void reset(const QPixmap& pixmap, Size size = Automatic);

    // The pixmap the icon set was made from.
    QPixmap pixmap() const { return pix; }
    // The icon in one size: the pixmap itself when it already is that
    // size's form (see Automatic), otherwise scaled to fit SmallExtent or
    // LargeExtent square, keeping its proportions.
    QPixmap pixmap(Size size) const;
    Size naturalSize() const { return natural; }

private:
    QPixmap pix;
    Size natural = Small;
};
