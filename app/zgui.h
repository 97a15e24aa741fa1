#pragma once

#include "QString.h"
#include "ZKbMainWidget.h"

class QStringList;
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

public:  // slots
    void avi();
    void mp4();
    void ac3();
    void amr();
    void gp3();

private:
    void CreateWindow(QWidget* parent);
    // Runs ./ffmpeg with "-i", the input path, a format's arguments and the
    // output path, and waits for it.
    void convert(const QStringList& formatArguments);
};
