#include "ZFileBrowser.h"

#include <algorithm>

#include "FileBrowserItem.h"
#include "QDir.h"
#include "QFileInfo.h"
#include "QStringList.h"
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
            QMetaObject::slot("itemHighlighted(int)", &FileBrowser::itemHighlighted,
                              QMetaData::Private),
            QMetaObject::slot("itemSelected(int)", &FileBrowser::itemSelected, QMetaData::Private),
            QMetaObject::slot("itemClicked(ZListBoxItem*)", &FileBrowser::itemClicked,
                              QMetaData::Private),
        },
        {
            QMetaObject::signal("picked(const QString&)"),
            QMetaObject::signal("isFilePicked(bool)"),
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

void FileBrowser::picked(const QString& path) { activate_signal("picked(const QString&)", &path); }

void FileBrowser::isFilePicked(bool isFile) { activate_signal("isFilePicked(bool)", &isFile); }

void FileBrowser::addRow(const QPixmap& icon, const QString& name, const QString& path,
                         int position) {
    auto* row = new FileBrowserItem(this, name, path);
    row->setPixmap(0, icon);
    insertItem(row, position, true);
}

QString FileBrowser::entryName(int index) const {
    const auto* row = dynamic_cast<const FileBrowserItem*>(listItem(index));
    return row ? row->name() : QString();
}

QString FileBrowser::entryPath(int index) const {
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
    const QPixmap folderPixmap = icons.getIcon(folderIcon, false);
    const QPixmap filePixmap = icons.getIcon(fileIcon, false);

    // Entries compose from the folder resolved, so a folder removed while it
    // is listed still gives paths inside it, never in the root.
    basePath = folder;
    const QString prefix = basePath + "/";

    // a reader for every directory, hidden ones included
    QDir dir(folder, nameFilter, QDir::Name | QDir::IgnoreCase, QDir::All);
    dir.setMatchAllDirs(true);
    dir.setFilter(QDir::Dirs | QDir::Hidden);

    bool sawParent = false;
    // A folder that cannot be read shows no entries, only the way up.
    if (dir.isReadable()) {
        // directory rows, in character-code order
        QStringList dirs = dir.entryList(-1, -1);
        dirs.sort();
        for (const QString& name : dirs) {
            if (name == ".") continue;
            if (name == "..") sawParent = true;
            addRow(folderPixmap, name, prefix + name, -1);
        }

        // file rows after them, the same way
        dir.setFilter(QDir::Files | QDir::Hidden);
        QStringList files = dir.entryList(-1, -1);
        files.sort();
        for (const QString& name : files) {
            if (name == ".") continue;
            if (name == "..") sawParent = true;
            addRow(filePixmap, name, prefix + name, -1);
        }
    }

    // A way up when the listing gave none. It leads to the parent by name,
    // which works even when this folder has gone meanwhile.
    if (!sawParent && basePath != "/" && basePath.length() > 1) {
        QString parent = basePath;
        parent.truncate(std::max(1, parent.findRev("/", -1, true)));
        addRow(folderPixmap, "..", parent, 0);
    }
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
