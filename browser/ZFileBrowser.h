#pragma once

#include "QPixmap.h"
#include "QString.h"
#include "ZListBox.h"
#include "ZSkinService.h"

class ZListBoxItem;

// A list that shows one directory, directories first, and lets the user walk
// the file system and pick a file. Choosing a directory row lists that
// directory in place; highlighting a file row makes it the current pick.
class FileBrowser : public ZListBox {
    Q_OBJECT
public:
    FileBrowser(const QString& filter, QString rowFormat, QWidget* parent, unsigned int flags,
                ZSkinService::WidgetClsID skinClass);
    ~FileBrowser() override;

    // Replaces all rows by the listing of the directory at path.
    void setDir(const QString& path);

    QString basePath;  // canonical path of the directory shown
    QString fileName;  // entry path of the file picked, or "" when none

    // signals
    void picked(const QString& path);
    void isFilePicked(bool isFile);

private:
    QString nameFilter;

    // Adds a row with a folder or file icon; position -1 appends.
    void addRow(const QPixmap& icon, const QString& name, int position);

    // slots
    void itemHighlighted(int index);
    void itemSelected(int index);
    void itemClicked(ZListBoxItem* item);
};
