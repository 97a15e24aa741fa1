#pragma once

#include "BaseDlg.h"

// The about box: the program's icon, name, version and credits, closed by
// its one soft key.
class ZAboutDialog : public MyBaseDlg {
    Q_OBJECT
public:
    ZAboutDialog();
    ~ZAboutDialog() override;
};
