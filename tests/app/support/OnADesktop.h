#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Desktop.h"
#include "QImage.h"
#include "QRect.h"
#include "Sandbox.h"

// The real program on a private desktop (X or Wayland), seen and driven from
// outside as a user would: screenshots of the window against the offscreen
// tests' reference pictures, keys from the desktop's keyboard, the window's
// title as the desktop has it, and the files the real converter launcher
// writes, checked with ffprobe.
//
// A fixture derives from this one with a desktop that its tests share
// (desktop()) and a name for the pictures of a mismatch (desktopName()).
// Each test gets a sandbox laid out like a staged Trivane (the real launcher
// as ./ffmpeg) and a media folder with an "out" folder in it.
class TrivaneOnADesktop : public ::testing::Test {
protected:
    virtual Desktop& desktop() const = 0;
    // "x11", "wayland": the start of the names of the pictures written when
    // one differs from its reference.
    virtual std::string desktopName() const = 0;

    void SetUp() override;
    void TearDown() override;

    // A clip of seconds (320x240 MPEG-4 video at 15 frames a second and AAC
    // sound) named name in the media folder.
    void makeClip(const std::string& name, int seconds);
    // Starts Trivane from the sandbox on the desktop only, with the
    // variables ("NAME=value") added, and waits for its window: it must be
    // the phone at twice its size. asanOptions are added to ASAN_OPTIONS.
    void start(const std::vector<std::string>& environment = {},
               const std::string& asanOptions = "");
    // The variable that makes the converter's ffmpeg read its input no
    // faster than it would play (-re), so that a conversion lasts as long as
    // its clip and "half-way" is a moment that lasts.
    std::string pacedConverter();

    // The phone screen in the window, shown at twice its size: one pixel of
    // each 2x2 block; mixed counts the blocks that are not of one colour.
    QImage phone(const QImage& shot, int* mixed = nullptr) const;
    QImage phoneNow() const { return phone(desktop().screenshot()); }
    // Waits until the phone shows something other than before and holds
    // still (two screenshots alike); that picture. Null when it does not
    // change within about ten seconds (the caller's next check says what
    // went wrong).
    QImage changedFrom(const QImage& before) const;

    // Presses the keys (X keysym names) and waits for the screen to answer.
    void press(const std::vector<std::string>& keys);
    void type(const std::string& text);
    void down(int n) { press(std::vector<std::string>(static_cast<size_t>(n), "Down")); }
    // Walks a file browser from "/" into dir, folder by folder (a listing
    // starts with no row highlighted: the first Down highlights the first).
    void walkTo(const std::filesystem::path& dir);

    // The user's steps, from the main window back to it: Open the file in
    // the media folder; Save as... name in dir; Encode > MP4 (without
    // waiting for anything after the last key).
    void open(const std::string& file);
    void saveAs(const std::filesystem::path& dir, const std::string& name);
    void encodeMp4();

    // Waits until the phone matches the reference picture; the comparison.
    // The references are the offscreen tests' own: never rewritten here.
    ::testing::AssertionResult showsReference(const std::string& name) const;
    // The same for the parts of the reference picture only.
    ::testing::AssertionResult showsPartsOf(const std::string& name,
                                            const std::vector<QRect>& parts) const;
    // Waits until the phone shows the progress view of an MP4 conversion
    // under way: the parts of progress_view.png that do not change with the
    // output's name and the time (the title, the format, the bar's frame, the
    // time labels, the empty part and the soft keys with "Cancel") as there,
    // and the bar partly filled.
    ::testing::AssertionResult showsProgressView() const;
    // Waits until the phone shows the main window with no box over it: its
    // title and tabs and its lower part (empty rows, the soft keys) as in
    // main_window.png; the rows between show the chosen files.
    ::testing::AssertionResult showsMainWindow() const;
    // Waits for a title matching "Trivane - MP4 N%" with at least percent;
    // the title as it was last.
    std::string titleWithProgress(int percent) const;
    // Waits for the title to be title again; the title as it was last.
    std::string titleBecomes(const std::string& title) const;

    // The conversion to output, started with encodeMp4() from a paced
    // converter, seen while under way (the progress view, the title, only a
    // temporary file beside output), then cancelled with the right soft key
    // half-way: the "Conversion stopped." box, nothing under output's name
    // or beside it, Trivane still running. The screen of each is kept in the
    // build folder, to be looked at (<desktop>_converting.png,
    // <desktop>_stopped.png).
    void seeItConvertAndCancel(const std::filesystem::path& output);
    // Saves the whole screen as <desktop>_<name>.png in the build folder.
    void keepScreen(const std::string& name) const;
    // Waits for output to be a whole MP4 file (MPEG-4 video of 320x240, AC-3
    // sound); the window as it ends when not.
    void expectMp4(const std::filesystem::path& output);
    // The files in dir that the launcher writes before an output has its
    // name.
    static std::vector<std::string> temporariesIn(const std::filesystem::path& dir);
    // Whether Trivane is still running.
    bool running();
    // Asks the desktop to close the window: Trivane ends with status 0.
    void closeAndExpectExitZero();

    // As in the offscreen picture tests: font smoothing may differ a little.
    static constexpr int Tolerance = 24;
    Sandbox box_;
    std::filesystem::path media_;
    pid_t pid_ = -1;
    QRect window_;

private:
    // The phone, waiting until matches(phone) (about ten seconds at most).
    QImage phoneOnceIt(const std::function<bool(const QImage&)>& matches) const;
    // The title, waiting until matches(title) (about ten seconds at most).
    std::string titleOnceIt(const std::function<bool(const std::string&)>& matches) const;
};
