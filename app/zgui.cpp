#include "zgui.h"

#include <cstdlib>

#include "ChildProgram.h"
#include "QApplication.h"
#include "QStringList.h"
#include "ZApplication.h"
#include "ZConfig.h"

const QMetaObject* ZGui::staticMetaObject() {
    static const QMetaObject meta("ZGui", ZKbMainWidget::staticMetaObject(),
                                  {
                                      QMetaObject::slot("avi()", &ZGui::avi, QMetaData::Public),
                                      QMetaObject::slot("mp4()", &ZGui::mp4, QMetaData::Public),
                                      QMetaObject::slot("ac3()", &ZGui::ac3, QMetaData::Public),
                                      QMetaObject::slot("amr()", &ZGui::amr, QMetaData::Public),
                                      QMetaObject::slot("gp3()", &ZGui::gp3, QMetaData::Public),
                                  });
    return &meta;
}

ZGui::ZGui(QWidget* parent, const char*, WFlags)
    : ZKbMainWidget(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZMainWidget", 0) {
    programDir = QString();
    inputFile = QString();
    outputFile = QString();
    getProgramDir();

    ZConfig config(programDir + "Trivane.cfg", true);
    const QString installed = config.readEntry("CONFIG", "INSTALLED", "");
    if (installed == "no") {
        {
            // The set-up script may talk to the user on the terminal.
            QApplication::ScreenPause pause;
            [[maybe_unused]] const int status = system("./install.sh");
        }
        config.writeEntry("CONFIG", "INSTALLED", "yes");
    }

    CreateWindow(parent);
    static_cast<ZApplication*>(qApp)->showMainWidget(this);
}

ZGui::~ZGui() {
    outputFile = QString();
    inputFile = QString();
    programDir = QString();
}

QString ZGui::getProgramDir() {
    programDir = QString(qApp->argv()[0]);
    const int slash = programDir.findRev("/", -1, true);
    // Everything after the last slash goes; with no slash at all, everything.
    programDir.remove(slash + 1, programDir.length());
    return programDir;
}

void ZGui::CreateWindow(QWidget*) {
    qApp->installEventFilter(this);
    setMainWidgetTitle("Trivane");
}

void ZGui::convert(const QStringList& formatArguments) {
    QStringList arguments;
    arguments.append("-i");
    arguments.append(inputFile);
    for (const QString& a : formatArguments) arguments.append(a);
    arguments.append(outputFile);

    // The converter owns the terminal while it runs (it may ask before
    // overwriting a file); its exit status is not examined.
    QApplication::ScreenPause pause;
    ChildProgram::run("./ffmpeg", arguments);
}

void ZGui::mp4() {
    convert({"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296", "-acodec", "ac3"});
}

void ZGui::avi() { convert({"-f", "avi"}); }

void ZGui::gp3() {
    convert({"-vcodec", "h263", "-s", "176x144", "-acodec", "libamr_wb", "-ar", "16000", "-ac", "1",
             "-ab", "15.85k"});
}

void ZGui::ac3() { convert({"-acodec", "ac3"}); }

void ZGui::amr() { convert({"-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab", "15.85k"}); }
