#pragma once

#include "QPixmap.h"
#include "QString.h"
#include "ZListBox.h"
#include "ZSkinService.h"

class ZListBoxItem;

// A list that shows one directory, directories first, and lets the user walk
// the file system and pick a file. Choosing a directory row lists that
// directory in place; highlighting a file row makes it the current pick.
//
// Paths are byte strings (one character per byte, see QString): names are
// kept exactly as the file system gives them, and each row shows its name
// as text (QString::bytesToText) while keeping the bytes beside it.
//
// A folder that can be entered but not listed (no read permission, as a
// drop-box folder) is still entered: basePath names it and the list holds
// only the row that leads up. A path that cannot be resolved to a folder
// (gone, or not a folder) keeps the folder before, listed again.
class FileBrowser : public ZListBox {
    Q_OBJECT
public:
    FileBrowser(const QString& filter, QString rowFormat, QWidget* parent, unsigned int flags,
                ZSkinService::WidgetClsID skinClass);
    ~FileBrowser() override;

    // Replaces all rows by the listing of the directory at path.
    void setDir(const QString& path);

    // The name (bytes) and entry path of a row; null when there is no such
    // row.
    QString entryName(int index) const;
    QString entryPath(int index) const;

    QString basePath;  // canonical path of the directory shown
    QString fileName;  // entry path of the file picked, or "" when none

    // signals
    void picked(const QString& path);
    void isFilePicked(bool isFile);

private:
    QString nameFilter;

    // Lists the folder at canonical path folder (basePath becomes it).
    void list(const QString& folder);
    // Adds a row with a folder or file icon; position -1 appends.
    void addRow(const QPixmap& icon, const QString& name, const QString& path, int position);

    // slots
    void itemHighlighted(int index);
    void itemSelected(int index);
    void itemClicked(ZListBoxItem* item);
};
