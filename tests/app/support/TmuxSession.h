#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs command through the shell and returns what it wrote on its standard
// output.
std::string run(const std::string& command);
// text as one shell word.
std::string quote(const std::string& text);

// A sandbox folder (in the test's build folder, made and removed under a
// FolderWalkLock) with the program's pictures linked in, and a tmux server
// of the test's own with one 100x40 window running a plain shell whose
// prompt is "READY$". Skips the test when tmux is not installed.
class TmuxSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string tmux(const std::string& args);
    // The pane's text, wrapped lines joined.
    std::string screen();
    // tmux key names ("Enter", "F2", "C-l", ...).
    void keys(const std::string& names);
    // Literal text, as typed.
    void type(const std::string& text);
    // Polls the pane until it shows every one of texts (about 10 s at most).
    bool waitFor(const std::vector<std::string>& texts);
    bool waitFor(const char* text) { return waitFor(std::vector<std::string>{text}); }

    std::string box;     // the sandbox folder (canonical path)
    std::string socket;  // the tmux server's name
};
