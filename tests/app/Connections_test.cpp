// Every window of Trivane, built off-screen, holds exactly the connections it
// is meant to: each signal reaches the object and slot it names. Building a
// window already proves that none of its connections failed (a failed one
// aborts the test build); these tables also catch one made to the wrong
// object or slot, or one gone missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Phone.h"
#include "QApplication.h"
#include "ZAboutDlg.h"
#include "ZFileBrowser.h"
#include "ZFileOpenDialog.h"
#include "ZFileSaveDialog.h"
#include "ZNavTabWidget.h"
#include "ZProgressDlg.h"

namespace {

using Lines = std::vector<std::string>;

std::string nameOf(const QObject* o) {
    std::string out = o->className();
    if (*o->name()) out += std::string(" \"") + o->name() + "\"";
    return out;
}

// "Sender "name" signal(args) -> Receiver member(args)" for every connection
// made by root and the objects under it, sorted. A member function connected
// in the typed form shows as "(function)"; a slot of the object the test
// calls "this" as "this".
Lines connectionsUnder(const QObject* root) {
    Lines out;
    std::vector<const QObject*> todo{root};
    while (!todo.empty()) {
        const QObject* o = todo.back();
        todo.pop_back();
        for (const QObject* child : o->children()) todo.push_back(child);
        for (const auto& c : o->connections()) {
            // Each connection reaches a member its receiver really has.
            const QMetaObject* meta = c.receiver->metaObject();
            if (!c.member.empty()) {
                EXPECT_NE(c.memberIsSignal ? meta->findSignal(c.member) : meta->findSlot(c.member),
                          nullptr)
                    << c.member;
            }
            const std::string receiver = c.receiver == root ? "this" : nameOf(c.receiver);
            out.push_back(nameOf(o) + " " + c.signal + " -> " + receiver + " " +
                          (c.member.empty() ? "(function)" : c.member));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

Lines sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// What the file browser connects in each dialog: its own signals to its
// own private slots.
const Lines browserConnections = {
    "FileBrowser clicked(ZListBoxItem*) -> FileBrowser itemClicked(ZListBoxItem*)",
    "FileBrowser highlighted(int) -> FileBrowser itemHighlighted(int)",
    "FileBrowser selected(int) -> FileBrowser itemSelected(int)",
};

Lines with(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return sorted(a);
}

}  // namespace

TEST(Connections, TheMainWindowOnEachPage) {
    Phone phone;
    const Lines common = {
        "ZListBox destroyed() -> ZNavTabWidget pageDestroyed()",
        "ZListBox destroyed() -> ZNavTabWidget pageDestroyed()",
        "ZListBox selected(int) -> this acodeSel(int)",
        "ZListBox selected(int) -> this vcodeSel(int)",
        "ZNavTabWidget currentChanged(QWidget*) -> this slotCurrentChanged(QWidget*)",
        "ZSoftKey rightClicked() -> ZApplication quit()",
        // The soft key follows its menu.
        "ZOptionsMenu aboutToShow() -> ZSoftKey (function)",
        "ZOptionsMenu hidden() -> ZSoftKey (function)",
        "ZOptionsMenuItemSignal \"item 2 Open\" activated() -> this slot_fileOpenDlg()",
        "ZOptionsMenuItemSignal \"item 3 Save as...\" activated() -> this slot_fileSaveDlg()",
        "ZOptionsMenuItemSignal \"item 5 About\" activated() -> this about()",
        "ZOptionsMenuItemSignal \"item 6 Exit\" activated() -> ZApplication quit()",
    };
    EXPECT_EQ(connectionsUnder(&phone.gui()),
              with(common, {
                               "ZOptionsMenuItemSignal \"item 0 MP4\" activated() -> this mp4()",
                               "ZOptionsMenuItemSignal \"item 1 AVI\" activated() -> this avi()",
                               "ZOptionsMenuItemSignal \"item 2 3GP\" activated() -> this gp3()",
                           }));

    // The audio page builds its own menus; the video page's go.
    phone.gui().forTests().tabWidget->setCurrentPage(1);
    phone.app().processEvents();
    EXPECT_EQ(connectionsUnder(&phone.gui()),
              with(common, {
                               "ZOptionsMenuItemSignal \"item 0 AC3\" activated() -> this ac3()",
                               "ZOptionsMenuItemSignal \"item 1 AMR\" activated() -> this amr()",
                           }));
}

TEST(Connections, TheDialogsAndTheirBrowsers) {
    Phone phone;
    const Lines acceptReject = {
        "ZSoftKey leftClicked() -> this accept()",
        "ZSoftKey rightClicked() -> this reject()",
    };
    {
        ZFileOpenDialog dialog;
        EXPECT_EQ(connectionsUnder(&dialog), with(acceptReject, browserConnections));
    }
    {
        ZFileSaveDialog dialog;
        EXPECT_EQ(connectionsUnder(&dialog), with(acceptReject, browserConnections));
    }
    {
        ZAboutDialog dialog;
        EXPECT_EQ(connectionsUnder(&dialog), Lines{"ZSoftKey leftClicked() -> this accept()"});
    }
    {
        ZProgressDlg progress("MP4", "/tmp/out.mp4");
        EXPECT_EQ(connectionsUnder(&progress), Lines{"ZSoftKey rightClicked() -> this cancel()"});
    }
    {
        FileBrowser browser("*", "%I%M", nullptr, 0, ZSkinService::clsFileList);
        EXPECT_EQ(connectionsUnder(&browser),
                  (Lines{"FileBrowser clicked(ZListBoxItem*) -> this itemClicked(ZListBoxItem*)",
                         "FileBrowser highlighted(int) -> this itemHighlighted(int)",
                         "FileBrowser selected(int) -> this itemSelected(int)"}));
    }
}
