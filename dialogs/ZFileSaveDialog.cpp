#include "ZFileSaveDialog.h"

#include "QApplication.h"
#include "QKeyEvent.h"
#include "QLabel.h"
#include "QPixmap.h"
#include "QVBoxLayout.h"
#include "QWidget.h"
#include "ZFileBrowser.h"
#include "ZMessageDlg.h"
#include "ZMultiLineEdit.h"
#include "ZSoftKey.h"

const QMetaObject* ZFileSaveDialog::staticMetaObject() {
    static const QMetaObject meta("ZFileSaveDialog", MyBaseDlg::staticMetaObject());
    return &meta;
}

ZFileSaveDialog::ZFileSaveDialog() : MyBaseDlg() {
    QWidget* content = new QWidget(this, nullptr, 0);
    QVBoxLayout* layout = new QVBoxLayout(content, 0, -1, nullptr);

    QLabel* caption = new QLabel("Filename to save:", content, nullptr, 0);
    layout->addWidget(caption, 0, 0);
    caption->setIndent(5);
    caption->setAutoResize(true);

    lineEdit = new ZMultiLineEdit(content, true, 1, "ZMultiLineEdit");
    lineEdit->setEdited(false);
    // One caption line tall: the layout holds only the caption so far.
    lineEdit->setFixedHeight(content->sizeHint().height());
    lineEdit->setCellMargin(3);
    lineEdit->setBaselineRatio(0.7);
    lineEdit->setSizePolicy(QSizePolicy::fromPacked(455));
    lineEdit->setRowHeight(22);
    layout->addWidget(lineEdit, 1, 0);

    browser = createRootBrowser(content, layout);

    setContentWidget(content);

    setCSTWidget(createAcceptRejectKeys());
}

ZFileSaveDialog::~ZFileSaveDialog() {}

void ZFileSaveDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
        lineEdit->setFocus();
        return;
    }
    // The keypad always writes into the name field, wherever the focus is:
    // characters (and corrections) the list did not use go there, while the
    // list keeps the focus for Up, Down and select.
    const char16_t first = e->text().at(0);
    const bool typesText = first >= 0x20 && first != 0x7F;
    const bool writes = typesText || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
    if (writes && !forwarding) {
        forwarding = true;  // a key the field does not use comes back here
        QApplication::sendEvent(lineEdit, e);
        forwarding = false;
        e->accept();
        return;
    }
    ZKbMainWidget::keyPressEvent(e);
}

void ZFileSaveDialog::accept() {
    const QString name = lineEdit->text();
    if (!name.isEmpty()) {
        fileName = name;
        basePath = browser->basePath;
        MyBaseDlg::accept();
        return;
    }
    ZMessageDlg* box = new ZMessageDlg("Error", "Please enter a file name.",
                                       ZMessageDlg::TypeConfirm, 0, this, "About", true, 0);
    QPixmap picture;
    picture.load("Dialog_Question_Mark.gif");
    box->setIcon(picture);
    box->exec();
    delete box;
}
