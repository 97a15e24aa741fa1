#include "ZFileBrowser.h"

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
            QMetaObject::slot("itemHighlighted(int)", &FileBrowser::itemHighlighted, QMetaData::Private),
            QMetaObject::slot("itemSelected(int)", &FileBrowser::itemSelected, QMetaData::Private),
            QMetaObject::slot("itemClicked(ZListBoxItem*)", &FileBrowser::itemClicked, QMetaData::Private),
        },
        {
            QMetaObject::signal("picked(const QString&)"),
            QMetaObject::signal("isFilePicked(bool)"),
        });
    return &meta;
}

FileBrowser::FileBrowser(const QString& filter, QString rowFormat, QWidget* parent, unsigned int flags,
                         ZSkinService::WidgetClsID skinClass)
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

void FileBrowser::addRow(const QPixmap& icon, const QString& name, int position) {
    auto* row = new ZListBoxItem(this, "%I%M");
    row->setPixmap(0, icon);
    row->appendSubItem(1, name, false, nullptr);
    insertItem(row, position, true);
}

void FileBrowser::setDir(const QString& path) {
    // 1. one icon reader for the whole listing
    RES_ICON_Reader icons;
    const QPixmap folder = icons.getIcon(folderIcon, false);
    const QPixmap file = icons.getIcon(fileIcon, false);

    // 2. the old rows go first, whatever becomes of the path
    clear();

    // 3. a reader for every directory, hidden ones included
    QDir dir(path, nameFilter, QDir::Name | QDir::IgnoreCase, QDir::All);
    dir.setMatchAllDirs(true);
    dir.setFilter(QDir::Dirs | QDir::Hidden);

    // 4. nothing to list: the list stays empty and basePath stays
    if (!dir.isReadable()) return;

    // 5. directory rows, in character-code order
    bool sawParent = false;
    QStringList dirs = dir.entryList(-1, -1);
    dirs.sort();
    for (const QString& name : dirs) {
        if (name == ".") continue;
        if (name == "..") sawParent = true;
        addRow(folder, name, -1);
    }

    // 6. file rows after them, the same way
    dir.setFilter(QDir::Files | QDir::Hidden);
    QStringList files = dir.entryList(-1, -1);
    files.sort();
    for (const QString& name : files) {
        if (name == ".") continue;
        if (name == "..") sawParent = true;
        addRow(file, name, -1);
    }

    // 7. the directory shown, canonical
    basePath = dir.canonicalPath();

    // 8. a way up when the listing gave none
    if (!sawParent && basePath != "/" && basePath.length() > 1) addRow(folder, "..", 0);
}

void FileBrowser::itemHighlighted(int index) {
    ZListBoxItem* row = item(index);
    if (!row) return;
    const QString path = basePath + "/" + row->getSubItemText(1, 0, true);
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
    ZListBoxItem* row = item(index);
    if (!row) return;
    const QString path = basePath + "/" + row->getSubItemText(1, 0, false);
    const QFileInfo entry(path);
    if (entry.isDir()) {
        setDir(path);
    } else if (entry.isFile()) {
        fileName = path;
    }
}

void FileBrowser::itemClicked(ZListBoxItem* clicked) {
    if (!clicked) return;
    const QString path = basePath + "/" + clicked->getSubItemText(1, 0, false);
    if (QFileInfo(path).isDir()) setDir(path);
}
