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

    browser = new FileBrowser("*", "%I%M", content, 0, ZSkinService::clsFileList);
    browser->setDir("/");
    layout->addWidget(browser, 1, 0);

    setContentWidget(content);

    ZSoftKey* softKey = new ZSoftKey(QString(), this, this);
    softKey->setText(ZSoftKey::LEFT, "Accept", ZSoftKey::TEXT_PRIORITY(0));
    softKey->setText(ZSoftKey::RIGHT, "Reject", ZSoftKey::TEXT_PRIORITY(0));
    softKey->setClickedSlot(ZSoftKey::RIGHT, this, SLOT(reject()));
    softKey->setClickedSlot(ZSoftKey::LEFT, this, SLOT(accept()));
    setCSTWidget(softKey);
}

ZFileOpenDialog::~ZFileOpenDialog() {}

void ZFileOpenDialog::accept() {
    fileName = browser->fileName;
    basePath = browser->basePath;
    MyBaseDlg::accept();
}
