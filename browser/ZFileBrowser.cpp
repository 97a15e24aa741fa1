#include "ZFileBrowser.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "FileBrowserItem.h"
#include "QDir.h"
#include "QFileInfo.h"
#include "RES_ICON_Reader.h"
#include "ZListBoxItem.h"

namespace {
const char* const folderIcon = "FMMS_Personal_Folder_S.gif";
const char* const fileIcon = "FMMS_Personal_File_S.gif";
}  // namespace

const QMetaObject* FileBrowser::staticMetaObject() {
    static const QMetaObject meta(
        "FileBrowser", ZListBox::staticMetaObject(),
        {
            QMetaObject::slot<"itemHighlighted(int)">(&FileBrowser::itemHighlighted,
                                                      QMetaData::Private),
            QMetaObject::slot<"itemSelected(int)">(&FileBrowser::itemSelected, QMetaData::Private),
            QMetaObject::slot<"itemClicked(ZListBoxItem*)">(&FileBrowser::itemClicked,
                                                            QMetaData::Private),
        },
        {
            QMetaObject::signal(pickedSignal),
            QMetaObject::signal(isFilePickedSignal),
        });
    return &meta;
}

FileBrowser::FileBrowser(const QString& filter, QString rowFormat, QWidget* parent,
                         unsigned int flags, ZSkinService::WidgetClsID skinClass)
    : ZListBox(rowFormat, parent, flags, skinClass) {
    fileName = "";
    nameFilter = filter;
    setDir(QDir::currentDirPath());
    connect(this, "2highlighted(int)", this, "1itemHighlighted(int)");
    connect(this, "2selected(int)", this, "1itemSelected(int)");
    connect(this, "2clicked(ZListBoxItem*)", this, "1itemClicked(ZListBoxItem*)");
}

FileBrowser::~FileBrowser() {}

void FileBrowser::picked(const QString& path) { emitSignal(pickedSignal, path); }

void FileBrowser::isFilePicked(bool isFile) { emitSignal(isFilePickedSignal, isFile); }

const FileBrowser::Entry* FileBrowser::entryAt(int index) const {
    const size_t key = rowKey(index);
    return key < entries_.size() ? &entries_[key] : nullptr;
}

QString FileBrowser::nameOf(const Entry& e) const {
    return QString::fromLatin1(names_.data() + e.offset, static_cast<int>(e.length));
}

QString FileBrowser::pathOf(const Entry& e) const {
    if (e.isUp) {
        // The parent by name, which works even when this folder has gone.
        QString parent = basePath;
        parent.truncate(std::max(1, parent.findRev("/", -1, true)));
        return parent;
    }
    return basePath + "/" + nameOf(e);
}

ZListItem* FileBrowser::makeItem(size_t key) {
    if (key >= entries_.size()) return nullptr;
    const Entry& e = entries_[key];
    auto* row = new FileBrowserItem(this, nameOf(e), pathOf(e));
    row->setPixmap(0, e.isDir ? folderPixmap_ : filePixmap_);
    return row;
}

QString FileBrowser::entryName(int index) const {
    if (const Entry* e = entryAt(index)) return nameOf(*e);
    const auto* row = dynamic_cast<const FileBrowserItem*>(listItem(index));
    return row ? row->name() : QString();
}

QString FileBrowser::entryPath(int index) const {
    if (const Entry* e = entryAt(index)) return pathOf(*e);
    const auto* row = dynamic_cast<const FileBrowserItem*>(listItem(index));
    return row ? row->entryPath() : QString();
}

void FileBrowser::setDir(const QString& path) {
    // The old rows go first, whatever becomes of the path.
    clear();
    QString folder = QDir(path).canonicalPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        // Gone, never there, or not a folder: the folder before stays.
        if (basePath.isEmpty()) return;
        folder = basePath;
    }
    list(folder);
}

void FileBrowser::list(const QString& folder) {
    // one icon reader for the whole listing
    RES_ICON_Reader icons;
    folderPixmap_ = icons.getIcon(folderIcon, false);
    filePixmap_ = icons.getIcon(fileIcon, false);

    // Entries compose from the folder resolved, so a folder removed while it
    // is listed still gives paths inside it, never in the root.
    basePath = folder;
    // The store of the folder before goes wholly, room included.
    std::string().swap(names_);
    std::vector<Entry>().swap(entries_);

    bool sawParent = false;
    // A folder that cannot be read shows no entries, only the way up.
    read(folder, sawParent);

    // Directories first, each group in byte order.
    const char* bytes = names_.data();
    std::sort(entries_.begin(), entries_.end(), [bytes](const Entry& a, const Entry& b) {
        if (a.isDir != b.isDir) return a.isDir > b.isDir;
        const int c = std::memcmp(bytes + a.offset, bytes + b.offset, std::min(a.length, b.length));
        return c != 0 ? c < 0 : a.length < b.length;
    });

    // A way up when the listing gave none.
    if (!sawParent && basePath != "/" && basePath.length() > 1) {
        const Entry up{static_cast<uint32_t>(names_.size()), 2, 1, 1};
        names_ += "..";
        entries_.insert(entries_.begin(), up);
    }
    insertKeyedRows(-1, 0, entries_.size());
}

bool FileBrowser::read(const QString& folder, bool& sawParent) {
    DIR* dir = opendir(folder.latin1());
    if (!dir) return false;
    const int fd = dirfd(dir);
    const bool anyName = nameFilter.isEmpty() || nameFilter == "*";
    while (const dirent* d = readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && name[1] == '\0') continue;
        bool isDir = false;
        switch (d->d_type) {
            case DT_DIR:
                isDir = true;
                break;
            case DT_REG:
                break;
            case DT_LNK:
            case DT_UNKNOWN: {
                // Links count as what they lead to; dangling ones as nothing.
                struct stat st;
                if (fstatat(fd, name, &st, 0) != 0) continue;
                if (S_ISDIR(st.st_mode))
                    isDir = true;
                else if (!S_ISREG(st.st_mode))
                    continue;
                break;
            }
            default:
                // FIFOs, sockets, devices
                continue;
        }
        const size_t length = std::strlen(name);
        // Every directory passes; files pass the name filter.
        if (!isDir && !anyName &&
            !QDir::match(nameFilter, QString::fromLatin1(name, static_cast<int>(length))))
            continue;
        if (isDir && std::strcmp(name, "..") == 0) sawParent = true;
        entries_.push_back(
            Entry{static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(length), isDir, 0});
        names_.append(name, length);
    }
    closedir(dir);
    return true;
}

void FileBrowser::itemHighlighted(int index) {
    const QString path = entryPath(index);
    if (path.isNull()) return;
    if (QFileInfo(path).isFile()) {
        fileName = path;
        picked(path);
        isFilePicked(true);
    } else {
        fileName = "";
        isFilePicked(false);
    }
}

void FileBrowser::itemSelected(int index) {
    const QString path = entryPath(index);
    if (path.isNull()) return;
    const QFileInfo entry(path);
    if (entry.isDir()) {
        setDir(path);
    } else if (entry.isFile()) {
        fileName = path;
    }
}

void FileBrowser::itemClicked(ZListBoxItem* clicked) {
    const auto* row = dynamic_cast<const FileBrowserItem*>(clicked);
    if (!row) return;
    // The row may be out of the list already; read its path before listing.
    const QString path = row->entryPath();
    if (QFileInfo(path).isDir()) setDir(path);
}
