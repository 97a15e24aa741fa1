/*
 * Walks an object tree from a given root by class name and casts the match to its type.
 */
#include "WidgetSearch.h"

#include "QObject.h"
#include "ZFileBrowser.h"
#include "ZMultiLineEdit.h"

namespace {

// inherits() accepts derived classes too; a null result passes through the casts unchanged.
QObject* findKind(QObject* o, const char* className) {
    if (o->inherits(className)) return o;
    for (QObject* c : o->children())
        if (QObject* found = findKind(c, className)) return found;
    return nullptr;
}

}  // namespace

FileBrowser* findBrowser(QObject* o) {
    return static_cast<FileBrowser*>(findKind(o, "FileBrowser"));
}

ZMultiLineEdit* findField(QObject* o) {
    return static_cast<ZMultiLineEdit*>(findKind(o, "ZMultiLineEdit"));
}
