#pragma once

#include "QString.h"
#include "ZListBoxItem.h"

// A row of the directory browser: an icon and the entry's name as text,
// with the entry's own bytes kept beside that text. The text is only what
// the user reads (a name that is valid UTF-8 shows decoded); the entry path
// is what the browser works with, byte for byte as the file system gave it.
class FileBrowserItem : public ZListBoxItem {
public:
    // entryPath: the folder's path, "/" and the name's bytes; for the row
    // that leads up, the parent folder itself.
    FileBrowserItem(ZListBox* list, const QString& name, const QString& entryPath);

    const QString& name() const { return name_; }
    const QString& entryPath() const { return entryPath_; }

private:
    QString name_;
    QString entryPath_;
};
