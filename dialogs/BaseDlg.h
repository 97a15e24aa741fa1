#pragma once

#include "ZKbMainWidget.h"

class FileBrowser;
class QVBoxLayout;
class QWidget;
class ZSoftKey;

// A phone window that behaves as a modal dialog: exec() shows it and runs a
// nested event loop until done() finishes it with a result code (1 accepted,
// 0 rejected).
class MyBaseDlg : public ZKbMainWidget {
    Q_OBJECT
public:
    MyBaseDlg();
    ~MyBaseDlg() override;

    // Shows the dialog and returns its result once it is finished.
    int exec();

    bool inLoop;
    int resultCode;

protected:  // slots
    virtual void done(int r);
    virtual void accept();
    virtual void reject();

protected:
    // The file dialogs' soft keys: "Accept" (left) runs accept(), "Reject"
    // (right) reject().
    ZSoftKey* createAcceptRejectKeys();
    // The file dialogs' directory browser in the content widget, listing
    // "/", added to the layout with stretch 1.
    FileBrowser* createRootBrowser(QWidget* content, QVBoxLayout* layout);
};
