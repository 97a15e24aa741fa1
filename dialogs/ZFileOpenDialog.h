#pragma once

#include "BaseDlg.h"
#include "QString.h"

class FileBrowser;

// The dialog in which the user picks the input file: a directory browser
// opened on "/", with "Accept" and "Reject".
class ZFileOpenDialog : public MyBaseDlg {
    Q_OBJECT
public:
    ZFileOpenDialog();
    ~ZFileOpenDialog() override;

    QString fileName;  // the file picked, copied when the user accepts
    QString basePath;  // the folder shown, copied when the user accepts

protected:
    void accept() override;

private:
    FileBrowser* browser;
};
