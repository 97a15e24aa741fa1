#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
//
// The listing is kept compactly (every name's bytes in one buffer, one small
// record per entry); the rows are keyed rows of the list box, and a row
// object (FileBrowserItem) is made only when a row is drawn or asked for.
class FileBrowser : public ZListBox {
    Q_OBJECT
public:
    // Its signals, for connect() in the typed form.
    static constexpr QSignal<"picked(const QString&)", const QString&> pickedSignal{};
    static constexpr QSignal<"isFilePicked(bool)", bool> isFilePickedSignal{};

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

protected:
    ZListItem* makeItem(size_t key) override;

private:
    // One entry of the listing: its name in names_, and its kind.
    struct Entry {
        uint32_t offset;
        uint32_t length : 30;
        uint32_t isDir : 1;
        // The row that leads up when the listing gave none: its path is the
        // parent folder itself.
        uint32_t isUp : 1;
    };

    QString nameFilter;
    std::string names_;
    std::vector<Entry> entries_;
    QPixmap folderPixmap_;
    QPixmap filePixmap_;

    // Lists the folder at canonical path folder (basePath becomes it).
    void list(const QString& folder);
    // Reads the folder's directories and regular files into names_ and
    // entries_; false when it cannot be opened.
    bool read(const QString& folder, bool& sawParent);
    // The listing's entry behind a row, null for a row of another kind.
    const Entry* entryAt(int index) const;
    QString nameOf(const Entry& e) const;
    QString pathOf(const Entry& e) const;

    // slots
    void itemHighlighted(int index);
    void itemSelected(int index);
    void itemClicked(ZListBoxItem* item);
};
