#pragma once

#include "QPixmap.h"

// Reads the phone's named system pictures ("FMMS_Personal_Folder_S.gif")
// from the toolkit's resource folder (see ToolkitResources). Making and
// dropping a reader costs nothing; it keeps no state.
class RES_ICON_Reader {
public:
    RES_ICON_Reader() = default;

    // The picture of that name, or a null pixmap when the name is null,
    // empty, holds a "/", or names no readable picture. The flag is accepted
    // for compatibility and has no effect.
    QPixmap getIcon(const char* name, bool = false) const;
};
