/*
 * Runs a window modally on a nested event loop. exec() stays inside enter_loop() until accept() or
 * reject(), normally reached from the soft keys, goes through done(), which hides the window,
 * leaves the loop and stores the code that exec() then returns.
 */
#include "BaseDlg.h"

#include "QApplication.h"
#include "QVBoxLayout.h"
#include "ZFileBrowser.h"
#include "ZSoftKey.h"

const QMetaObject* MyBaseDlg::staticMetaObject() {
    // A pointer to a virtual member still dispatches virtually, so a soft key bound to accept()
    // runs a derived dialog's override.
    static const QMetaObject meta(
        "MyBaseDlg", ZKbMainWidget::staticMetaObject(),
        {
            QMetaObject::slot<"done(int)">(&MyBaseDlg::done, QMetaData::Protected),
            QMetaObject::slot<"accept()">(&MyBaseDlg::accept, QMetaData::Protected),
            QMetaObject::slot<"reject()">(&MyBaseDlg::reject, QMetaData::Protected),
        });
    return &meta;
}

MyBaseDlg::MyBaseDlg()
    : ZKbMainWidget(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget",
                    WType_TopLevel | WType_Modal) {
    inLoop = false;
}

MyBaseDlg::~MyBaseDlg() {}

int MyBaseDlg::exec() {
    // Starts as rejected, so a loop that ends without done() reports 0.
    resultCode = 0;
    show();
    inLoop = true;
    qApp->enter_loop();
    return resultCode;
}

void MyBaseDlg::done(int r) {
    hide();
    if (inLoop) qApp->exit_loop();
    resultCode = r;
    // When the dialog is itself the main window, finishing it also ends the application.
    if (qApp->mainWidget() == this) qApp->quit();
}

void MyBaseDlg::accept() { done(1); }

void MyBaseDlg::reject() { done(0); }

ZSoftKey* MyBaseDlg::createAcceptRejectKeys() {
    ZSoftKey* softKey = new ZSoftKey(QString(), this, this);
    softKey->setText(ZSoftKey::LEFT, "Accept", ZSoftKey::PRIORITY_LOW);
    softKey->setText(ZSoftKey::RIGHT, "Reject", ZSoftKey::PRIORITY_LOW);
    softKey->setClickedSlot(ZSoftKey::RIGHT, this, SLOT(reject()));
    softKey->setClickedSlot(ZSoftKey::LEFT, this, SLOT(accept()));
    return softKey;
}

FileBrowser* MyBaseDlg::createRootBrowser(QWidget* content, QVBoxLayout* layout) {
    FileBrowser* browser = new FileBrowser("*", "%I%M", content, 0, ZSkinService::clsFileList);
    browser->setDir("/");
    layout->addWidget(browser, 1, 0);
    return browser;
}
