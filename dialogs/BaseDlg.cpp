#include "BaseDlg.h"

#include "QApplication.h"

const QMetaObject* MyBaseDlg::staticMetaObject() {
    static const QMetaObject meta("MyBaseDlg", ZKbMainWidget::staticMetaObject(),
                                  {
                                      QMetaObject::slot("done(int)", &MyBaseDlg::done, QMetaData::Protected),
                                      QMetaObject::slot("accept()", &MyBaseDlg::accept, QMetaData::Protected),
                                      QMetaObject::slot("reject()", &MyBaseDlg::reject, QMetaData::Protected),
                                  });
    return &meta;
}

MyBaseDlg::MyBaseDlg()
    : ZKbMainWidget(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget", WType_TopLevel | WType_Modal) {
    inLoop = false;
}

MyBaseDlg::~MyBaseDlg() {}

int MyBaseDlg::exec() {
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
    if (qApp->mainWidget() == this) qApp->quit();
}

void MyBaseDlg::accept() { done(1); }

void MyBaseDlg::reject() { done(0); }
