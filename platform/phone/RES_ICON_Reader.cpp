#include "RES_ICON_Reader.h"

#include "ToolkitResources.h"

using phonetk::ToolkitResources;

QPixmap RES_ICON_Reader::getIcon(const char* name, bool) const {
    if (!name || !*name) return QPixmap();
    // Only the resource folder counts: a file of the same name in the
    // working directory must not stand in for a system picture.
    const QString path = ToolkitResources::find(QString::fromLatin1(name));
    if (path.isNull()) return QPixmap();
    QPixmap pixmap;
    pixmap.load(path);
    return pixmap;
}
