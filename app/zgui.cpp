#include "zgui.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Conversion.h"
#include "LauncherFolders.h"
#include "QApplication.h"
#include "QEventLoop.h"
#include "QFileInfo.h"
#include "QIconSet.h"
#include "QPixmap.h"
#include "QStringList.h"
#include "Screen.h"
#include "SetUp.h"
#include "ZAboutDlg.h"
#include "ZApplication.h"
#include "ZConfig.h"
#include "ZFileOpenDialog.h"
#include "ZFileSaveDialog.h"
#include "ZListBox.h"
#include "ZListBoxItem.h"
#include "ZMessageDlg.h"
#include "ZNavTabWidget.h"
#include "ZOptionsMenu.h"
#include "ZProgressDlg.h"
#include "ZSoftKey.h"

const QMetaObject* ZGui::staticMetaObject() {
    static const QMetaObject meta(
        "ZGui", ZKbMainWidget::staticMetaObject(),
        {
            QMetaObject::slot<"about()">(&ZGui::about, QMetaData::Public),
            QMetaObject::slot<"slot_fileOpenDlg()">(&ZGui::slot_fileOpenDlg, QMetaData::Public),
            QMetaObject::slot<"slot_fileSaveDlg()">(&ZGui::slot_fileSaveDlg, QMetaData::Public),
            QMetaObject::slot<"slotCurrentChanged(QWidget*)">(&ZGui::slotCurrentChanged,
                                                              QMetaData::Public),
            QMetaObject::slot<"avi()">(&ZGui::avi, QMetaData::Public),
            QMetaObject::slot<"mp4()">(&ZGui::mp4, QMetaData::Public),
            QMetaObject::slot<"ac3()">(&ZGui::ac3, QMetaData::Public),
            QMetaObject::slot<"amr()">(&ZGui::amr, QMetaData::Public),
            QMetaObject::slot<"gp3()">(&ZGui::gp3, QMetaData::Public),
            QMetaObject::slot<"vcodeSel(int)">(&ZGui::vcodeSel, QMetaData::Public),
            QMetaObject::slot<"acodeSel(int)">(&ZGui::acodeSel, QMetaData::Public),
            QMetaObject::slot<"cancelConversion()">(&ZGui::cancelConversion, QMetaData::Public),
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
    // Told to end while waiting for another start's set-up: no set-up here.
    // A set-up that ran to its end is recorded, whether it worked or not; one
    // ended by a quit request is not, so the next start runs it again.
    if (installed == "no" && !QEventLoop::quitRequested() && runSetUp())
        config.writeEntry("CONFIG", "INSTALLED", "yes");

    CreateWindow(parent);
    static_cast<ZApplication*>(qApp)->showMainWidget(this);
    // What converters killed together with an earlier Trivane left behind
    // (their private folders, the temporary outputs beside the outputs) goes
    // in the loop's second turn, once the first frame is on the screen: a
    // call posted by a posted call waits for the next turn, which comes
    // without waiting for input.
    QEventLoop::postCall([] {
        QEventLoop::postCall([] {
            namespace folders = trivane::launcher_folders;
            folders::removeAbandoned(folders::base());
        });
    });
    if (!setUpFailure.isEmpty()) {
        // Once the window is on the screen, in the loop's first turn.
        QEventLoop::postCall([self = QPointer<ZGui>(this)] {
            if (self) self->showSetUpFailure();
        });
    }
}

namespace {

// The working directory's name as it shows in a box: valid UTF-8 as the
// text it encodes, any other byte as its Latin-1 character, the way the path
// rows show file names.
QString currentFolder() {
    char* cwd = getcwd(nullptr, 0);
    const QString folder = cwd ? QString::fromLatin1(cwd).bytesToText() : QString(".");
    free(cwd);
    return folder;
}

}  // namespace

bool ZGui::runSetUp() {
    // The set-up script may talk to the user on the terminal; a failure is
    // held there while the screen still stands aside.
    QApplication::ScreenPause pause;
    const phonetk::Result<SetUp::End> r = SetUp::run();
    if (r) return r.value() == SetUp::End::Finished;
    const QString why = QString::fromUtf8(r.failure().why().c_str());
    if (qApp->terminalGivenAway()) {
        // Its output is on the terminal: leave it there until a key.
        qApp->screen()->holdUntilKey(QString("The set-up failed: ") + why +
                                     ". Press a key to go on.");
    } else {
        setUpFailure = QString("Set-up failed: ") + why +
                       ". To set up again, run ./install.sh in " + currentFolder();
    }
    return true;
}

void ZGui::showSetUpFailure() {
    const QString text = setUpFailure;
    setUpFailure = QString();
    if (!QEventLoop::quitRequested()) showMessage(text);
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

    tabWidget = new ZNavTabWidget(this, nullptr, ZSkinService::clsNavTab);
    videoList = new ZListBox("%I%M", this, 0, ZSkinService::clsListBox);
    videoList->setFixedWidth(240);
    audioList = new ZListBox("%I%M", this, 0, ZSkinService::clsListBox);
    audioList->setFixedWidth(240);

    QPixmap videoIcon;
    videoIcon.load(programDir + "img/video.png", nullptr, 0);
    QPixmap audioIcon;
    audioIcon.load(programDir + "img/audio.png", nullptr, 0);
    tabWidget->addTab(videoList, QIconSet(videoIcon, QIconSet::Automatic), "");
    tabWidget->addTab(audioList, QIconSet(audioIcon, QIconSet::Automatic), "");
    tabWidget->stopNextWhenKeyRepeat(true);
    setContentWidget(tabWidget);

    softKey = new ZSoftKey(QString(), this, this);
    crearvcodemenu();
    createsoftkey();
    setSoftKey(softKey);

    connect(tabWidget, "2currentChanged(QWidget* )", this, "1slotCurrentChanged(QWidget* )");
    crearvcode();
    crearacode();
    // Choosing a row with the select key opens the dialog for that row.
    connect(videoList, "2selected(int)", this, "1vcodeSel(int)");
    connect(audioList, "2selected(int)", this, "1acodeSel(int)");

    videoList->setFocus();
}

void ZGui::crearvcode() { addHeadingRows(videoList, videoInputItem, videoOutputItem); }

void ZGui::crearacode() { addHeadingRows(audioList, audioInputItem, audioOutputItem); }

void ZGui::addHeadingRows(ZListBox* list, ZListBoxItem*& inputItem, ZListBoxItem*& outputItem) {
    QPixmap pixmap;
    inputItem = new ZListBoxItem(list, "%I%M");
    pixmap.load(programDir + "img/file.png", nullptr, 0);
    inputItem->setPixmap(0, pixmap);
    inputItem->appendSubItem(1, "Input file", true, nullptr);
    list->insertItem(inputItem, 0, true);

    outputItem = new ZListBoxItem(list, "%I%M");
    pixmap.load(programDir + "img/formato.png", nullptr, 0);
    outputItem->setPixmap(0, pixmap);
    outputItem->appendSubItem(1, "Output file", true, nullptr);
    // Position 2 of a one-row list: appended, so it becomes row 1.
    list->insertItem(outputItem, 2, true);
}

void ZGui::slotCurrentChanged(QWidget*) {
    ZOptionsMenu* previous = optionsMenu;
    softKey->setOptMenu(ZSoftKey::LEFT, nullptr);
    // The menus of the page left behind are not used again: release them.
    if (previous) {
        if (ZOptionsMenu* formats = previous->submenu(0)) formats->deleteLater();
        previous->deleteLater();
        optionsMenu = nullptr;
    }
    const int page = tabWidget->currentPageIndex();
    if (page == 0) {
        crearvcodemenu();
    } else if (page == 1) {
        crearacodemenu();
    } else {
        return;
    }
    softKey->setOptMenu(ZSoftKey::LEFT, optionsMenu);
}

void ZGui::crearvcodemenu() {
    buildOptionsMenu(formatMenu(Format::Video), ZSkinService::clsOptionsMenu);
}

void ZGui::crearacodemenu() {
    buildOptionsMenu(formatMenu(Format::Audio), ZSkinService::clsOptionsMenuAlt);
}

ZOptionsMenu* ZGui::formatMenu(Format::Page page) {
    QRect rect;
    ZOptionsMenu* menu = new ZOptionsMenu(rect, softKey, nullptr, 0, ZSkinService::clsOptionsMenu);
    int id = 0;
    for (const Format& f : formats()) {
        if (f.page != page) continue;
        menu->insertItem(QString::fromUtf8(f.name), nullptr, nullptr, true, id, id);
        menu->connectItem(id, this, (std::string("1") + f.slot).c_str());
        ++id;
    }
    return menu;
}

void ZGui::buildOptionsMenu(ZOptionsMenu* formats, ZSkinService::WidgetClsID skinClass) {
    QPixmap pixmap;
    QRect rect;
    optionsMenu = new ZOptionsMenu(rect, softKey, nullptr, 0, skinClass);
    optionsMenu->setItemSpacing(10);

    pixmap.load(programDir + "img/encode.png", nullptr, 0);
    optionsMenu->insertItem(QString::fromUtf8("Encode"), formats, &pixmap, true, 0, 0);
    optionsMenu->insertSeparator(1, 1);
    pixmap.load(programDir + "img/open.png", nullptr, 0);
    optionsMenu->insertItem(QString::fromUtf8("Open"), nullptr, &pixmap, true, 2, 2);
    pixmap.load(programDir + "img/save.png", nullptr, 0);
    optionsMenu->insertItem(QString::fromUtf8("Save as..."), nullptr, &pixmap, true, 3, 3);
    optionsMenu->insertSeparator(4, 4);
    pixmap.load(programDir + "img/about.png", nullptr, 0);
    optionsMenu->insertItem(QString::fromUtf8("About"), nullptr, &pixmap, true, 5, 5);
    pixmap.load(programDir + "img/exit.png", nullptr, 0);
    optionsMenu->insertItem(QString::fromUtf8("Exit"), nullptr, &pixmap, true, 6, 6);

    optionsMenu->connectItem(2, this, SLOT(slot_fileOpenDlg()));
    optionsMenu->connectItem(3, this, SLOT(slot_fileSaveDlg()));
    optionsMenu->connectItem(5, this, SLOT(about()));
    optionsMenu->connectItem(6, qApp, SLOT(quit()));
}

void ZGui::createsoftkey() {
    softKey->setOptMenu(ZSoftKey::LEFT, optionsMenu);
    softKey->setClickedSlot(ZSoftKey::RIGHT, qApp, SLOT(quit()));
    softKey->setText(ZSoftKey::LEFT, QString::fromUtf8("Menu"), ZSoftKey::PRIORITY_LOW);
    softKey->setTextForOptMenuHide(QString::fromUtf8("Menu"));
    softKey->setTextForOptMenuShow(QString::fromUtf8("Chose"), QString::fromUtf8("Cancel"));
    softKey->setText(ZSoftKey::RIGHT, QString::fromUtf8("Exit"), ZSoftKey::PRIORITY_LOW);
}

void ZGui::showMessage(const QString& text) {
    ZMessageDlg* box =
        new ZMessageDlg("Title", text, ZMessageDlg::TypeConfirm, 0, this, "About", true, 0);
    box->exec();
    delete box;
}

void ZGui::addPathRow(ZListBox* list, ZListBoxItem*& member, ZListBoxItem* heading,
                      const QString& path) {
    member = new ZListBoxItem(list, "%I%M");
    member->setPixmap(0, QPixmap());
    member->appendSubItem(1, path.bytesToText(), true, nullptr);
    // A long path loses folders in its middle; the file name stays in sight.
    member->setTextElide(ZListBoxItem::ElidePath);
    // Directly under its heading: rows of one kind pile up newest first.
    list->insertItem(member, list->index(heading) + 1, true);
}

void ZGui::slot_fileOpenDlg() {
    ZFileOpenDialog* dialog = new ZFileOpenDialog();
    dialog->exec();
    if (dialog->resultCode == 1) {
        inputFile = dialog->fileName;
        showMessage(inputFile.bytesToText());
        if (tabWidget->currentPageIndex() == 0) {
            addPathRow(videoList, videoInputPathItem, videoInputItem, inputFile);
        } else {
            addPathRow(audioList, audioInputPathItem, audioInputItem, inputFile);
        }
    }
    delete dialog;
}

void ZGui::slot_fileSaveDlg() {
    ZFileSaveDialog* dialog = new ZFileSaveDialog();
    dialog->exec();
    if (dialog->resultCode == 1) {
        // The folder's bytes as the file system gave them; the typed name
        // as its UTF-8 bytes.
        outputFile = dialog->basePath;
        outputFile += "/";
        outputFile += dialog->fileName.textToBytes();
        showMessage(outputFile.bytesToText());
        if (tabWidget->currentPageIndex() == 0) {
            addPathRow(videoList, videoOutputPathItem, videoOutputItem, outputFile);
        } else {
            addPathRow(audioList, audioOutputPathItem, audioOutputItem, outputFile);
        }
    } else {
        showMessage("Instruction: Rejected");
    }
    delete dialog;
}

void ZGui::about() {
    ZAboutDialog* dialog = new ZAboutDialog();
    dialog->exec();
    delete dialog;
}

void ZGui::vcodeSel(int index) { rowChosen(videoList, videoOutputItem, index); }

void ZGui::acodeSel(int index) { rowChosen(audioList, audioOutputItem, index); }

void ZGui::rowChosen(ZListBox* list, ZListBoxItem* outputHeading, int index) {
    // Rows above the "Output file" heading belong to the input.
    if (index < list->index(outputHeading)) {
        slot_fileOpenDlg();
    } else {
        slot_fileSaveDlg();
    }
}

bool ZGui::askToReplace() {
    ZMessageDlg* question =
        new ZMessageDlg("Title", outputFile.bytesToText() + " already exists. Replace it?",
                        ZMessageDlg::TypeYesNo, 0, this, "About", true, 0);
    const bool yes = question->exec() == QDialog::Accepted;
    delete question;
    return yes;
}

void ZGui::cancelConversion() {
    if (running) running->cancel();
}

void ZGui::convert(const Format& f) {
    // An output that is already there is replaced only when the user says so.
    const QFileInfo existing(outputFile);
    const bool replace = !outputFile.isEmpty() && (existing.exists() || existing.isSymLink());
    if (replace && (!askToReplace() || QEventLoop::quitRequested())) return;

    QStringList arguments;
    arguments.append("-i");
    arguments.append(inputFile);
    for (const QString& a : f.argumentList()) arguments.append(a);
    arguments.append(outputFile);

    Conversion conversion(arguments);
    conversion.allowReplacing(replace);
    phonetk::Screen* screen = qApp->screen();
    // The converter runs with the screen in place, also in a terminal.
    conversion.keepOffTheTerminal(screen->sharesTerminal());
    // The phone screen carries the conversion meanwhile; its Cancel is the
    // one input taken while the converter runs.
    ZProgressDlg* view = new ZProgressDlg(f.name, outputFile);
    connect(view, "2cancelled()", this, "1cancelConversion()");
    conversion.onProgress([&](const Conversion::Progress& p) {
        view->setPosition(static_cast<long>(p.doneMs), static_cast<long>(p.totalMs));
        view->setElapsed(static_cast<long>(p.elapsedMs));
        if (p.totalMs > 0)
            screen->setStatusText(
                QString(f.name) + " " +
                QString::number(static_cast<long>(std::min(100LL, p.doneMs * 100 / p.totalMs))) +
                "%");
        else
            screen->setStatusText(QString(f.name) + " " +
                                  QString::number(static_cast<long>(p.doneMs / 1000)) + " s");
    });

    view->show();
    // The menus just closed and the view is up before the converter starts.
    qApp->flush();
    running = &conversion;
    const phonetk::Result<Conversion::End> r = [&] {
        const QApplication::InputWhileBusy cancelKeys(view);
        screen->setStatusText(f.name);
        phonetk::Result<Conversion::End> ended = conversion.run();
        screen->setStatusText(QString());
        return ended;
    }();
    running = nullptr;
    // The main window comes back as it was.
    delete view;
    if (!r)
        showMessage(QString("Conversion failed: ") + QString::fromUtf8(r.failure().why().c_str()));
    else if (r.value() == Conversion::End::Cancelled)
        showMessage("Conversion stopped.");
}

// One slot per row of the format table (the menus connect to them by the
// row's slot name).
void ZGui::mp4() { convert(format("MP4")); }
void ZGui::avi() { convert(format("AVI")); }
void ZGui::gp3() { convert(format("3GP")); }
void ZGui::ac3() { convert(format("AC3")); }
void ZGui::amr() { convert(format("AMR")); }
