/*
 * Combines the shared browser and soft keys into a modal dialog. Accepting copies the browser's
 * state into public fields before the base class ends the loop, so the caller can read them once
 * exec() returns.
 */
#include "ZFileOpenDialog.h"

#include "QVBoxLayout.h"
#include "QWidget.h"
#include "ZFileBrowser.h"
#include "ZSoftKey.h"

const QMetaObject* ZFileOpenDialog::staticMetaObject() {
    static const QMetaObject meta("ZFileOpenDialog", MyBaseDlg::staticMetaObject());
    return &meta;
}

ZFileOpenDialog::ZFileOpenDialog() : MyBaseDlg() {
    QWidget* content = new QWidget(this, nullptr, 0);
    QVBoxLayout* layout = new QVBoxLayout(content, 0, -1, nullptr);

    browser = createRootBrowser(content, layout);

    setContentWidget(content);

    setCSTWidget(createAcceptRejectKeys());
}

ZFileOpenDialog::~ZFileOpenDialog() {}

void ZFileOpenDialog::accept() {
    fileName = browser->fileName;
    basePath = browser->basePath;
    MyBaseDlg::accept();
}
