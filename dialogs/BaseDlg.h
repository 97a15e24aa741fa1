#pragma once

#include "ZKbMainWidget.h"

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
};
