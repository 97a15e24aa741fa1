#pragma once

#include "BaseDlg.h"
#include "QString.h"

class FileBrowser;
class ZMultiLineEdit;

// The dialog in which the user chooses where the converted file goes: a
// caption, a name field and a directory browser opened on "/", with
// "Accept" and "Reject". An empty name is refused with an error box.
class ZFileSaveDialog : public MyBaseDlg {
    Q_OBJECT
public:
    ZFileSaveDialog();
    ~ZFileSaveDialog() override;

    void keyPressEvent(QKeyEvent* e) override;

private:
    ZMultiLineEdit* lineEdit;

public:
    QString fileName;  // the name typed, stored when the user accepts
    QString basePath;  // the folder shown, stored when the user accepts

private:
    FileBrowser* browser;
    bool forwarding = false;  // a key is on its way to the name field

protected:
    void accept() override;
};
