#include "FileBrowserItem.h"

FileBrowserItem::FileBrowserItem(ZListBox* list, const QString& name, const QString& entryPath)
    : ZListBoxItem(list, "%I%M"), name_(name), entryPath_(entryPath) {
    appendSubItem(1, name.bytesToText(), false, nullptr);
    // Rows for different files differ at the end of their names.
    setTextElide(ElideMiddle);
}
