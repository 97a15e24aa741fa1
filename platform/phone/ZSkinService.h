#pragma once

// Skin classes: which look a phone widget takes. The toolkit draws one look
// per kind of widget, so the class is kept but does not change the drawing.
class ZSkinService {
public:
    enum WidgetClsID {
        clsDefault = 0,
        clsOptionsMenu = 2,
        clsFileList = 4,
        clsListBox = 40,
        clsNavTab = 52,
        clsOptionsMenuAlt = 54,
    };
};
