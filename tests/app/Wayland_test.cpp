// The real program on a private headless Wayland desktop (sway), seen and
// driven from outside as a user would: screenshots of the output (grim)
// against the reference pictures, keys from a virtual keyboard (wtype)
// through Open, Save as... and Encode > MP4, with the real converter
// launcher, and the file checked with ffprobe.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "PictureCompare.h"
#include "Sandbox.h"
#include "TmuxSession.h"
#include "WaylandSession.h"

namespace fs = std::filesystem;

namespace {

// The folders of dir as the file browser lists them, ".." first, then in
// byte order (folders come before files, so files do not move them).
std::vector<std::string> folders(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::error_code ec;
        if (fs::is_directory(e.path(), ec)) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    names.insert(names.begin(), "..");
    return names;
}

int rowOf(const std::vector<std::string>& rows, const std::string& name) {
    const auto it = std::find(rows.begin(), rows.end(), name);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// Every channel of every pixel within tolerance.
bool near(const QImage& a, const QImage& b, int tolerance) {
    if (a.isNull() || a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) > tolerance)
                    return false;
        }
    return true;
}

class TrivaneOnWayland : public ::testing::Test {
protected:
    // Verbose: its log says when a client enables a text input.
    static void SetUpTestSuite() { session_ = new WaylandSession(WaylandSession::Log::Verbose); }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }

    void SetUp() override {
        if (session_->missingTools()) GTEST_SKIP() << session_->unavailable();
        if (access("/usr/bin/ffmpeg", X_OK) != 0 || access("/usr/bin/ffprobe", X_OK) != 0)
            GTEST_SKIP() << "no system ffmpeg";
        ASSERT_TRUE(session_->ready()) << session_->unavailable();
        session_->enter();
        // Laid out like a staged Trivane; the real launcher is ./ffmpeg.
        fs::create_directory_symlink(std::string(ART_DIR) + "/img", box_.file("img"));
        box_.write("Trivane.cfg", "[CONFIG]\nINSTALLED = yes\n");
        fs::copy_file(TRIVANE_FFMPEG_LAUNCHER, box_.file("ffmpeg"));
        // The media in the build folder: the file browser walks there from
        // "/", and the system's temporary folder changes under it while
        // other tests run.
        std::string media = std::string(TEST_BINARY_DIR) + "/wayland-media-XXXXXX";
        ASSERT_NE(mkdtemp(media.data()), nullptr);
        media_ = fs::canonical(media);
        fs::create_directories(media_ / "out");
        ASSERT_EQ(
            std::system(("ffmpeg -nostdin -v error -f lavfi -i "
                         "testsrc=duration=1:size=320x240:rate=15 -f lavfi -i sine=duration=1 "
                         "-shortest -c:v mpeg4 -c:a aac " +
                         (media_ / "clip.mp4").string())
                            .c_str()),
            0);
    }

    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        if (!media_.empty()) fs::remove_all(media_, ec);
        WaylandSession::leave();
    }

    // Starts Trivane from the sandbox, on the Wayland desktop only.
    void start() {
        const std::string program = box_.file("trivane");
        const std::string log = box_.file("trivane.out");
        const std::string resources = std::string("PHONETK_RESOURCES=") + ART_DIR + "/res";
        // In the sanitizer build, no leak check at the end: SDL 2.26 gives
        // every Wayland window OpenGL (Mesa, in software here) and unloads
        // it at SDL_Quit, leaving Mesa's process-wide allocations with no
        // library left to name them by. The address checks stay on.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string sanitizer =
            std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            freopen("/dev/null", "r", stdin);
            freopen(log.c_str(), "w", stdout);
            freopen(log.c_str(), "a", stderr);
            putenv(const_cast<char*>(resources.c_str()));
            putenv(const_cast<char*>(sanitizer.c_str()));
            unsetenv("QWS_DISPLAY");
            execl(TRIVANE_EXECUTABLE, program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // The phone screen in the window, shown at twice its size: one pixel of
    // each 2x2 block; mixed counts the blocks that are not of one colour.
    QImage phone(const QImage& shot, int* mixed = nullptr) const {
        if (shot.isNull() || window_.width() != 480 || window_.height() != 640) return QImage();
        QImage out(240, 320, QImage::Format_RGB32);
        int notOne = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 240; ++x) {
                const int sx = window_.x() + 2 * x, sy = window_.y() + 2 * y;
                const QRgb p = shot.pixel(sx, sy);
                if (shot.pixel(sx + 1, sy) != p || shot.pixel(sx, sy + 1) != p ||
                    shot.pixel(sx + 1, sy + 1) != p)
                    ++notOne;
                out.setPixel(x, y, p | 0xff000000u);
            }
        if (mixed) *mixed = notOne;
        return out;
    }
    QImage phoneNow() const { return phone(session_->screenshot()); }

    // Waits until the phone shows something other than before and holds
    // still (two screenshots alike); that picture. Null when it does not
    // change within about ten seconds (the caller's next check says what
    // went wrong).
    QImage changedFrom(const QImage& before) const {
        QImage last;
        for (int i = 0; i < 100; ++i) {
            const QImage now = phoneNow();
            if (!now.isNull() && now != before && now == last) return now;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return QImage();
    }

    // Presses the keys (xkbcommon names) and waits for the screen to answer.
    void press(const std::vector<std::string>& keys) {
        const QImage before = phoneNow();
        ASSERT_TRUE(session_->keys(keys));
        changedFrom(before);
    }
    void type(const std::string& text) {
        const QImage before = phoneNow();
        ASSERT_TRUE(session_->type(text));
        changedFrom(before);
    }
    void down(int n) { press(std::vector<std::string>(static_cast<size_t>(n), "Down")); }

    // Walks a file browser from "/" into dir, folder by folder (a listing
    // starts with no row highlighted: the first Down highlights the first).
    void walkTo(const fs::path& dir) {
        fs::path at = "/";
        for (const auto& part : dir.relative_path()) {
            const int row = rowOf(folders(at), part.string());
            ASSERT_GE(row, 0) << part;
            down(row + 1);
            press({"Return"});
            at /= part;
        }
    }

    // Waits until the phone matches the reference picture; the comparison.
    // The references are the offscreen tests' own: never rewritten here.
    ::testing::AssertionResult showsReference(const char* name) const {
        QImage reference;
        if (!reference.load(
                QString((std::string(TEST_SOURCE_DIR) + "/references/" + name + ".png").c_str())))
            return ::testing::AssertionFailure() << "no reference " << name;
        QImage shot;
        for (int i = 0; i < 100; ++i) {
            shot = phoneNow();
            if (near(shot, reference, Tolerance)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (std::getenv("TRIVANE_UPDATE_REFERENCES"))
            return near(shot, reference, Tolerance)
                       ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << "differs from " << name;
        return PictureCompare{std::string(TEST_SOURCE_DIR) + "/references/" + name + ".png",
                              TEST_BINARY_DIR, std::string("wayland_") + name, Tolerance}(shot);
    }

    // Whether Trivane's text input (the on-screen keyboard) is enabled, as
    // the compositor last logged it; waits up to about five seconds for it
    // to be as wanted.
    bool textInputEnabled(bool wanted) const {
        bool enabled = false;
        for (int i = 0; i < 50; ++i) {
            const std::string log = session_->log();
            const size_t on = log.rfind("Enabling text input");
            const size_t off = log.rfind("Disabling text input");
            enabled = on != std::string::npos && (off == std::string::npos || on > off);
            if (enabled == wanted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return enabled;
    }

    // As in the offscreen picture tests: font smoothing may differ a little.
    static constexpr int Tolerance = 24;
    static WaylandSession* session_;
    Sandbox box_;
    fs::path media_;
    pid_t pid_ = -1;
    QRect window_;
};

WaylandSession* TrivaneOnWayland::session_ = nullptr;

}  // namespace

TEST_F(TrivaneOnWayland, ShownAtTwiceTheSizeDrivenByKeysItConvertsAndEndsWhenClosed) {
    start();
    window_ = session_->windowRect(pid_);
    ASSERT_EQ(window_.size(), QSize(480, 640)) << box_.read("trivane.out") << "\n"
                                               << session_->log();

    // The main window, its options menu and the video formats, as the
    // offscreen tests draw them, each phone pixel a 2x2 block.
    ASSERT_TRUE(showsReference("main_window")) << box_.read("trivane.out");
    int mixed = -1;
    phone(session_->screenshot(), &mixed);
    EXPECT_EQ(mixed, 0);
    press({"F1"});
    EXPECT_TRUE(showsReference("main_window_menu"));
    press({"Return"});
    EXPECT_TRUE(showsReference("main_window_formats"));
    press({"F2", "F2"});
    EXPECT_TRUE(showsReference("main_window"));

    // Open: the clip.
    press({"F1", "Down", "Return"});
    walkTo(media_);
    down(static_cast<int>(folders(media_).size()) +
         1);            // clip.mp4: the first file, after the folders
    press({"F1"});      // Accept
    press({"Return"});  // closes the confirmation
    // Save as...: a name typed into the out folder.
    press({"F1", "Down", "Down", "Return"});
    press({"Down"});  // from the name field to the list
    walkTo(media_ / "out");
    press({"Right"});  // back to the name field
    type("wayland.mp4");
    press({"F1"});      // Accept
    press({"Return"});  // closes the confirmation
    // Encode > MP4 (the video formats open on it).
    press({"F1", "Return"});
    ASSERT_TRUE(session_->keys({"Return"}));

    const std::string result = (media_ / "out" / "wayland.mp4").string();
    // An MP4 file is readable once it is whole (its index comes last). One
    // codec per stream (AC-3 comes with side data on lines of its own).
    std::string streams;
    for (int i = 0; i < 600 && streams.find("ac3") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (fs::exists(result))
            streams = run("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " +
                          quote(result) + " 2>/dev/null | cut -d, -f1 | grep . | sort");
    }
    if (streams != "ac3\nmpeg4\n") {
        // Where the keys left it: the screen as it is now.
        const std::string last = std::string(TEST_BINARY_DIR) + "/wayland_last_screen.png";
        session_->screenshot().save(QString(last.c_str()));
        ADD_FAILURE() << "no MP4 with MPEG-4 video and AC-3 sound: " << streams
                      << "\nthe screen is in " << last << "\n"
                      << box_.read("trivane.out");
    }
    EXPECT_EQ(run("ffprobe -v error -select_streams v -show_entries stream=width,height "
                  "-of csv=p=0 " +
                  quote(result) + " 2>/dev/null"),
              "320,240\n");
    // Done: the progress has gone from the title, no message box came up.
    std::string title;
    for (int i = 0; i < 100 && (title = session_->windowTitle(pid_)) != "Trivane"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(title, "Trivane");

    // Closed by the compositor: the program ends with status 0.
    ASSERT_TRUE(session_->command("[pid=" + std::to_string(pid_) + "] kill"));
    int status = -1;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(pid_, -1) << "still running after the window was closed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << box_.read("trivane.out");
}

// The compositor's on-screen keyboard is asked for while the name field has
// the focus, and only then; typed characters reach the field all the same
// while the list has the focus and while the character picker is open.
TEST_F(TrivaneOnWayland, TheOnScreenKeyboardFollowsTheNameFieldAndTypingReachesItEitherWay) {
    start();
    window_ = session_->windowRect(pid_);
    ASSERT_EQ(window_.size(), QSize(480, 640)) << box_.read("trivane.out");
    ASSERT_TRUE(showsReference("main_window")) << box_.read("trivane.out");
    EXPECT_FALSE(textInputEnabled(false)) << "the main window";

    // Open: a list, no field.
    press({"F1", "Down", "Return"});
    walkTo(media_);
    EXPECT_FALSE(textInputEnabled(false)) << "the open dialog";
    down(static_cast<int>(folders(media_).size()) + 1);
    press({"F1"});      // Accept
    press({"Return"});  // closes the confirmation

    // Save as...: the name field has the focus.
    press({"F1", "Down", "Down", "Return"});
    EXPECT_TRUE(textInputEnabled(true)) << "the name field";
    type("k");
    press({"Down"});  // the list
    EXPECT_FALSE(textInputEnabled(false)) << "the list";
    walkTo(media_ / "out");
    type("e");  // still written into the name
    EXPECT_FALSE(textInputEnabled(false)) << "the list, typed on";
    press({"Right"});
    EXPECT_TRUE(textInputEnabled(true)) << "the name field again";
    press({"Return"});  // the character picker, with keys of its own
    EXPECT_FALSE(textInputEnabled(false)) << "the character picker";
    type("y");      // into the name
    press({"F1"});  // Done
    EXPECT_TRUE(textInputEnabled(true)) << "the name field after the picker";
    type(".mp4");
    press({"F1"});  // Accept
    EXPECT_FALSE(textInputEnabled(false)) << "the confirmation";
    press({"Return"});  // closes it
    press({"F1", "Return"});
    ASSERT_TRUE(session_->keys({"Return"}));  // Encode > MP4

    // The name as typed in all three places.
    const fs::path result = media_ / "out" / "key.mp4";
    std::string title;
    for (int i = 0; i < 300; ++i) {
        title = session_->windowTitle(pid_);
        if (fs::exists(result) && title == "Trivane") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string made;
    for (const auto& e : fs::directory_iterator(media_ / "out"))
        made += e.path().filename().string() + " ";
    EXPECT_TRUE(fs::exists(result)) << "made: " << made << "\n" << box_.read("trivane.out");
    EXPECT_EQ(title, "Trivane");
    EXPECT_FALSE(textInputEnabled(false)) << "the main window again";
}
