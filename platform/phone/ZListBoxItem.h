#pragma once

#include <vector>

#include "QFont.h"
#include "QMetaType.h"
#include "QPixmap.h"
#include "QString.h"
#include "ZListItem.h"

// A row of a ZListBox, laid out in columns by an item type string.
//
// The item type names the columns from left to right, one "%" and a letter
// each: "%I" is an icon column, any other letter ("%M", "%C", ...) a text
// column. "%I%M" — an icon, then a text — is the usual row. A type without
// any column falls back to "%I%M".
//
// Each column keeps a pixmap (setPixmap) and a list of sub-items, each a
// text with an optional pixmap (appendSubItem). An icon column draws its
// pixmap; a text column draws its first sub-item on one line, shortened
// with an ellipsis when it does not fit (see TextElide for where). All columns store everything
// they are given, so values can be read back whatever the column's kind.
class ZListBoxItem : public ZListItem {
public:
    ZListBoxItem(ZListBox* listBox, const QString& itemType);
    ~ZListBoxItem() override;

    const QString& itemType() const { return type_; }
    // Number of columns the item type declares.
    int columnCount() const { return static_cast<int>(columns_.size()); }
    bool isIconColumn(int column) const;

    // Sets a column's picture (the row keeps its own copy).
    void setPixmap(int column, const QPixmap& pixmap);
    // The column's picture; null when none was set or the column does not
    // exist.
    QPixmap pixmap(int column) const;

    // Adds a sub-item to a column. The flag is accepted for compatibility
    // and has no effect; pixmap, when given, is copied.
    void appendSubItem(int column, const QString& text, bool = false,
                       const QPixmap* pixmap = nullptr);
    // The text of sub-item subIndex of a column, or a null string when
    // there is no such sub-item. The flag has no effect.
    QString getSubItemText(int column, int subIndex, bool = false) const;
    // The pixmap given with a sub-item, or a null pixmap.

    // Where a text too wide for its column loses characters:
    //   ElideEnd     at the end ("/var/tmp/win-r2/media/cl…")
    //   ElideMiddle  in the middle, so the end (a file name's extension)
    //                stays ("a very lo…ame.mp4")
    //   ElidePath    whole folder names between the first folders and the
    //                last, so the file name stays ("/var/tmp/…/media/clip.mp4");
    //                a file name too long on its own loses its middle.
    enum TextElide { ElideEnd, ElideMiddle, ElidePath };
    void setTextElide(TextElide elide);
    TextElide textElide() const { return elide_; }
    // The text as drawn into a column of this width in this font.
    static QString elided(const QFont& font, const QString& text, int width, TextElide elide);

    void paint(QPainter& p, const QRect& rect, bool highlighted) const override;

private:
    struct SubItem {
        QString text;
        QPixmap pixmap;
    };
    struct Column {
        bool icon = false;
        QPixmap pixmap;
        std::vector<SubItem> subItems;
    };

    Column* column(int index);
    const Column* column(int index) const;

    QString type_;
    std::vector<Column> columns_;
    TextElide elide_ = ElideEnd;
};

Q_DECLARE_METATYPE_NAME(ZListBoxItem)
