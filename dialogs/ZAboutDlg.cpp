/*
 * Builds a fixed page in the constructor: an image label beside a rich text label, space below
 * them, and one left soft key that ends the dialog through the inherited accept(). The text's icon
 * path is derived from argv[0].
 */
#include "ZAboutDlg.h"

#include "QApplication.h"
#include "QHBoxLayout.h"
#include "QLabel.h"
#include "QPixmap.h"
#include "QSpacerItem.h"
#include "QVBoxLayout.h"
#include "ZSoftKey.h"

const QMetaObject* ZAboutDialog::staticMetaObject() {
    static const QMetaObject meta("ZAboutDialog", MyBaseDlg::staticMetaObject());
    return &meta;
}

ZAboutDialog::ZAboutDialog() : MyBaseDlg() {
    setMainWidgetTitle("Trivane");

    // The program directory, worked out here as the main window does.
    QString programDir = QString(qApp->argv()[0]);
    // Gives -1 when argv[0] has no slash. For "/opt/app/run" the slash is at 8, so cutting from 9
    // leaves "/opt/app/"; a bare "run" is cut from 0 and leaves nothing.
    const int slash = programDir.findRev("/", -1, true);
    programDir.remove(slash + 1, programDir.length());

    QWidget* content = new QWidget(this, nullptr, 0);
    QVBoxLayout* column = new QVBoxLayout(content, 0, -1, nullptr);
    QHBoxLayout* row = new QHBoxLayout(-1, nullptr);
    row->setSpacing(4);
    row->setMargin(10);

    QLabel* image = new QLabel(content, nullptr, 0);
    image->setPixmap(QPixmap(QString(""), nullptr, 0));
    image->setScaledContents(false);
    row->addWidget(image, 0, 0);

    const QString text =
        QString(
            "<qt><img src=%1/img/icon.png><br><font size=\"+1\">Trivane</font><font size=\"-1\">  "
            "v0.1 <br><br>")
            .arg(programDir, 0) +
        "A keypad front end to the ffmpeg converter: pick a file, a folder and a name, choose a "
        "format, and Trivane converts it.<br><br>Written by the Trivane developers. Converter: "
        "FFmpeg."
        "</font></qt>";
    QLabel* about = new QLabel(text, content, nullptr, 0);
    row->addWidget(about, 1, 0);

    column->addLayout(row, 0);
    // Takes the spare height, so the row stays at the top.
    column->addItem(new QSpacerItem(8, 8, QSizePolicy::Minimum, QSizePolicy::Expanding));

    setContentWidget(content);

    ZSoftKey* softKey = new ZSoftKey(QString(), this, this);
    softKey->setText(ZSoftKey::LEFT, "Aceptar", ZSoftKey::PRIORITY_LOW);
    // The leading 1 is what SLOT() puts before a signature to mark a slot.
    softKey->setClickedSlot(ZSoftKey::LEFT, this, "1accept()");
    setCSTWidget(softKey);
}

ZAboutDialog::~ZAboutDialog() {}
