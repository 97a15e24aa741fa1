#pragma once

#include "Formats.h"
#include "QString.h"
#include "ZKbMainWidget.h"
#include "ZSkinService.h"

class Conversion;
class ZListBox;
class ZListBoxItem;
class ZNavTabWidget;
class ZOptionsMenu;
class ZSoftKey;

// Trivane's main window: two pages (video and audio), the chosen input and
// output paths, and the five conversions.
class ZGui : public ZKbMainWidget {
    Q_OBJECT
public:
    ZGui(QWidget* parent, const char* name, WFlags f);
    ~ZGui() override;

    // The directory part of the program's path as started, ending in "/";
    // empty when that path holds no slash.
    QString getProgramDir();

#ifdef PHONETK_TEST_BUILD
    // For tests only (a test build): the window's paths and parts, to set
    // up a case and to look at what the window built, by their names here.
    struct ForTests {
        QString& programDir;
        ZNavTabWidget*& tabWidget;
        ZListBox*& audioList;
        ZListBox*& videoList;
        QString& inputFile;
        QString& outputFile;
        ZListBoxItem*& audioOutputPathItem;
        ZListBoxItem*& audioOutputItem;
        ZListBoxItem*& audioInputPathItem;
        ZListBoxItem*& audioInputItem;
        ZListBoxItem*& videoInputItem;
        ZListBoxItem*& videoInputPathItem;
        ZListBoxItem*& videoOutputItem;
        ZListBoxItem*& videoOutputPathItem;
        ZOptionsMenu*& optionsMenu;
        ZSoftKey*& softKey;
    };
    ForTests forTests() {
        return {programDir,         tabWidget,           audioList,           videoList,
                inputFile,          outputFile,          audioOutputPathItem, audioOutputItem,
                audioInputPathItem, audioInputItem,      videoInputItem,      videoInputPathItem,
                videoOutputItem,    videoOutputPathItem, optionsMenu,         softKey};
    }
#endif

public:  // slots
    void about();
    void slot_fileOpenDlg();
    void slot_fileSaveDlg();
    void slotCurrentChanged(QWidget* page);
    void avi();
    void mp4();
    void ac3();
    void amr();
    void gp3();
    // A row chosen on the video or audio page: the input rows open the file
    // dialog, the output rows the save dialog.
    void vcodeSel(int index);
    void acodeSel(int index);
    // "Cancel" on the progress view: stops the running conversion.
    void cancelConversion();

private:
    void CreateWindow(QWidget* parent);
    void crearvcode();
    void crearacode();
    void crearvcodemenu();
    void crearacodemenu();
    void createsoftkey();

    // The "Input file" and "Output file" heading rows of one page.
    void addHeadingRows(ZListBox* list, ZListBoxItem*& inputItem, ZListBoxItem*& outputItem);
    // The page's format menu: the page's rows of the format table, each
    // connected to its slot.
    ZOptionsMenu* formatMenu(Format::Page page);
    // The options menu around a page's format menu, stored in optionsMenu.
    void buildOptionsMenu(ZOptionsMenu* formats, ZSkinService::WidgetClsID skinClass);
    // A message box with the title "Title", run until closed.
    void showMessage(const QString& text);
    // A path row of the page's list, directly under its heading row; it
    // shows the path as text (QString::bytesToText).
    void addPathRow(ZListBox* list, ZListBoxItem*& member, ZListBoxItem* heading,
                    const QString& path);
    // Runs ./ffmpeg with "-i", the input path, the format's arguments and the
    // output path (a Conversion), and waits for it with the progress view
    // (ZProgressDlg) over the window; the progress also goes to the screen's
    // status text (format and percentage). An existing output is replaced
    // only after the user's Yes. Cancel stops the converter and says so in a
    // box; a failure is reported in a message box.
    void convert(const Format& format);
    // Runs ./install.sh (a SetUp); a failure is held on the terminal
    // or shown in a box once the window is up. False when the set-up was
    // stopped because the program was told to end meanwhile.
    bool runSetUp();
    void showSetUpFailure();
    void rowChosen(ZListBox* list, ZListBoxItem* outputHeading, int index);
    // Asks whether the existing output may be replaced; true for Yes.
    bool askToReplace();

    // Why the set-up failed, shown once the window is up; empty when it did not.
    QString setUpFailure;
    // The conversion running now, while convert() waits for it.
    Conversion* running = nullptr;

    QString programDir;
    ZNavTabWidget* tabWidget = nullptr;
    ZListBox* audioList = nullptr;
    ZListBox* videoList = nullptr;
    QString inputFile;
    QString outputFile;
    ZListBoxItem* audioOutputPathItem = nullptr;
    ZListBoxItem* audioOutputItem = nullptr;
    ZListBoxItem* audioInputPathItem = nullptr;
    ZListBoxItem* audioInputItem = nullptr;
    ZListBoxItem* videoInputItem = nullptr;
    ZListBoxItem* videoInputPathItem = nullptr;
    ZListBoxItem* videoOutputItem = nullptr;
    ZListBoxItem* videoOutputPathItem = nullptr;
    ZOptionsMenu* optionsMenu = nullptr;
    ZSoftKey* softKey = nullptr;
};
