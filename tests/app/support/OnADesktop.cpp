#include "OnADesktop.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

#include "BrowserRows.h"
#include "PictureCompare.h"
#include "PixelProbes.h"
#include "TmuxSession.h"

namespace fs = std::filesystem;

namespace {

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Every channel of every pixel of part within tolerance.
bool near(const QImage& a, const QImage& b, const QRect& part, int tolerance) {
    if (a.isNull() || a.size() != b.size()) return false;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) > tolerance)
                    return false;
        }
    return true;
}

bool updatingReferences() { return std::getenv("TRIVANE_UPDATE_REFERENCES") != nullptr; }

QImage reference(const std::string& name) {
    QImage picture;
    picture.load(QString((std::string(TEST_SOURCE_DIR) + "/references/" + name + ".png").c_str()));
    return picture;
}

// The progress view as progress_view.png has it: the parts that do not
// change with the output's name and the time. The title bar and the format,
// the frame of the bar (its top and bottom rows, its left and right
// columns), the labels of the times, the empty part and the soft keys.
const std::vector<QRect> ProgressViewParts = {
    QRect(0, 0, 240, 52),  QRect(0, 72, 240, 1),  QRect(0, 93, 240, 1),   QRect(8, 72, 1, 22),
    QRect(231, 72, 1, 22), QRect(0, 95, 120, 40), QRect(0, 134, 240, 186)};
// Inside the bar's frame: done in orange, the rest in grey.
const QRect BarInside(9, 73, 222, 20);
constexpr QRgb BarDone = 0xffffa826u;
constexpr QRgb BarToGo = 0xffeaebedu;
// The main window with the files chosen, or a box over it: the window's
// title and tabs, and its lower part (or the box with its soft key); the rows
// between show the chosen files, which the offscreen pictures have not.
const std::vector<QRect> MainWindowParts = {QRect(0, 0, 240, 48), QRect(0, 241, 240, 79)};

}  // namespace

void TrivaneOnADesktop::SetUp() {
    if (desktop().missingTools()) GTEST_SKIP() << desktop().unavailable();
    if (access("/usr/bin/ffmpeg", X_OK) != 0 || access("/usr/bin/ffprobe", X_OK) != 0)
        GTEST_SKIP() << "no system ffmpeg";
    ASSERT_TRUE(desktop().ready()) << desktop().unavailable();
    desktop().enter();
    // Laid out like a staged Trivane; the real launcher is ./ffmpeg.
    fs::create_directory_symlink(std::string(ART_DIR) + "/img", box_.file("img"));
    box_.write("Trivane.cfg", "[CONFIG]\nINSTALLED = yes\n");
    fs::copy_file(TRIVANE_FFMPEG_LAUNCHER, box_.file("ffmpeg"));
    // The media in the build folder: the file browser walks there from "/",
    // and the system's temporary folder changes under it while other tests
    // run; the build folder's own folders change only under the lock.
    const FolderWalkLock lock;
    std::string media = std::string(TEST_BINARY_DIR) + "/" + desktopName() + "-media-XXXXXX";
    ASSERT_NE(mkdtemp(media.data()), nullptr);
    media_ = fs::canonical(media);
    fs::create_directories(media_ / "out");
}

void TrivaneOnADesktop::TearDown() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!media_.empty()) {
        const FolderWalkLock lock;
        fs::remove_all(media_, ec);
    }
    Desktop::leave();
}

void TrivaneOnADesktop::makeClip(const std::string& name, int seconds) {
    const std::string s = std::to_string(seconds);
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i testsrc=duration=" + s +
                           ":size=320x240:rate=15 -f lavfi -i sine=duration=" + s +
                           " -shortest -c:v mpeg4 -c:a aac " + quote((media_ / name).string()))
                              .c_str()),
              0);
}

std::string TrivaneOnADesktop::pacedConverter() {
    box_.write("paced-ffmpeg", "#!/bin/sh\nexec /usr/bin/ffmpeg -nostats -re \"$@\"\n", 0755);
    return "TRIVANE_SYSTEM_FFMPEG=" + box_.file("paced-ffmpeg");
}

void TrivaneOnADesktop::start(const std::vector<std::string>& environment,
                              const std::string& asanOptions) {
    const std::string program = box_.file("trivane");
    const std::string log = box_.file("trivane.out");
    std::vector<std::string> variables = environment;
    variables.push_back(std::string("PHONETK_RESOURCES=") + ART_DIR + "/res");
    if (!asanOptions.empty()) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        variables.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                            asanOptions);
    }
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
        freopen("/dev/null", "r", stdin);
        freopen(log.c_str(), "w", stdout);
        freopen(log.c_str(), "a", stderr);
        for (std::string& v : variables) putenv(v.data());
        unsetenv("QWS_DISPLAY");
        execl(TRIVANE_EXECUTABLE, program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    window_ = desktop().windowRect(pid_);
    ASSERT_EQ(window_.size(), QSize(480, 640)) << box_.read("trivane.out") << "\n"
                                               << desktop().log();
}

QImage TrivaneOnADesktop::phone(const QImage& shot, int* mixed) const {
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

QImage TrivaneOnADesktop::changedFrom(const QImage& before) const {
    QImage last;
    for (int i = 0; i < 100; ++i) {
        const QImage now = phoneNow();
        if (!now.isNull() && now != before && now == last) return now;
        last = now;
        pause(50);
    }
    return QImage();
}

void TrivaneOnADesktop::press(const std::vector<std::string>& keys) {
    const QImage before = phoneNow();
    ASSERT_TRUE(desktop().keys(keys));
    changedFrom(before);
}

void TrivaneOnADesktop::type(const std::string& text) {
    const QImage before = phoneNow();
    ASSERT_TRUE(desktop().type(text));
    changedFrom(before);
}

void TrivaneOnADesktop::walkTo(const fs::path& dir) {
    const FolderWalkLock lock;
    for (const int row : rowsFromRoot(dir)) {
        ASSERT_GE(row, 0) << dir;
        down(row + 1);
        press({"Return"});
    }
}

void TrivaneOnADesktop::open(const std::string& file) {
    press({"F1", "Down", "Return"});  // the menu, Open
    walkTo(media_);
    const int row = browserRow(media_, file);
    ASSERT_GE(row, 0) << file;
    down(row + 1);
    press({"F1"});      // Accept
    press({"Return"});  // closes the confirmation
}

void TrivaneOnADesktop::saveAs(const fs::path& dir, const std::string& name) {
    press({"F1", "Down", "Down", "Return"});  // the menu, Save as...
    press({"Down"});                          // from the name field to the list
    walkTo(dir);
    press({"Right"});  // back to the name field
    type(name);
    press({"F1"});      // Accept
    press({"Return"});  // closes the confirmation
}

void TrivaneOnADesktop::encodeMp4() {
    press({"F1", "Return"});  // Encode: the video formats open on MP4
    ASSERT_TRUE(desktop().keys({"Return"}));
}

QImage TrivaneOnADesktop::phoneOnceIt(const std::function<bool(const QImage&)>& matches) const {
    QImage shot;
    for (int i = 0; i < 100; ++i) {
        shot = phoneNow();
        if (matches(shot)) break;
        pause(100);
    }
    return shot;
}

::testing::AssertionResult TrivaneOnADesktop::showsReference(const std::string& name) const {
    return showsPartsOf(name, {QRect(0, 0, 240, 320)});
}

::testing::AssertionResult TrivaneOnADesktop::showsPartsOf(const std::string& name,
                                                           const std::vector<QRect>& parts) const {
    const QImage expected = reference(name);
    if (expected.isNull()) return ::testing::AssertionFailure() << "no reference " << name;
    auto matches = [&](const QImage& shot) {
        for (const QRect& part : parts)
            if (!near(shot, expected, part, Tolerance)) return false;
        return true;
    };
    const QImage shot = phoneOnceIt(matches);
    if (matches(shot)) return ::testing::AssertionSuccess();
    if (updatingReferences() || shot.isNull())
        return ::testing::AssertionFailure() << "differs from " << name;
    // The parts as shown, the rest as in the reference: the differences are
    // those that count. The whole phone beside it.
    QImage compared = expected.copy();
    for (const QRect& part : parts)
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                compared.setPixel(x, y, shot.pixel(x, y));
    const std::string whole =
        std::string(TEST_BINARY_DIR) + "/" + desktopName() + "_" + name + ".phone.png";
    shot.save(QString(whole.c_str()));
    return PictureCompare{std::string(TEST_SOURCE_DIR) + "/references/" + name + ".png",
                          TEST_BINARY_DIR, desktopName() + "_" + name, Tolerance}(compared)
           << "; the whole phone: " << whole;
}

::testing::AssertionResult TrivaneOnADesktop::showsMainWindow() const {
    return showsPartsOf("main_window", MainWindowParts);
}

::testing::AssertionResult TrivaneOnADesktop::showsProgressView() const {
    const QImage expected = reference("progress_view");
    auto partlyDone = [](const QImage& shot) {
        return !shot.isNull() && countNearColor(shot, BarInside, BarDone) > 0 &&
               countNearColor(shot, BarInside, BarToGo) > 0;
    };
    const QImage shot = phoneOnceIt(partlyDone);
    if (!partlyDone(shot))
        return ::testing::AssertionFailure() << "the bar of the progress view is not partly done";
    return showsPartsOf("progress_view", ProgressViewParts);
}

std::string TrivaneOnADesktop::titleOnceIt(
    const std::function<bool(const std::string&)>& matches) const {
    std::string title;
    for (int i = 0; i < 100; ++i) {
        title = desktop().windowTitle(pid_);
        if (matches(title)) break;
        pause(100);
    }
    return title;
}

std::string TrivaneOnADesktop::titleWithProgress(int percent) const {
    return titleOnceIt([percent](const std::string& title) {
        static const std::regex progress("Trivane - MP4 ([0-9]+)%");
        std::smatch m;
        return std::regex_match(title, m, progress) && std::stoi(m[1]) >= percent;
    });
}

std::string TrivaneOnADesktop::titleBecomes(const std::string& title) const {
    return titleOnceIt([&](const std::string& now) { return now == title; });
}

void TrivaneOnADesktop::seeItConvertAndCancel(const fs::path& output) {
    ASSERT_NO_FATAL_FAILURE(encodeMp4());
    // Under way: the progress in the title and on the phone screen, the
    // output only as a temporary file beside it.
    const std::string title = titleWithProgress(10);
    ASSERT_TRUE(std::regex_match(title, std::regex("Trivane - MP4 [1-9][0-9]%")))
        << title << "\n"
        << box_.read("trivane.out");
    EXPECT_TRUE(showsProgressView());
    keepScreen("converting");
    const std::vector<std::string> temporaries = temporariesIn(output.parent_path());
    ASSERT_EQ(temporaries.size(), 1u);
    EXPECT_EQ(temporaries[0].rfind("." + output.filename().string() + ".trivane-", 0), 0u)
        << temporaries[0];
    EXPECT_FALSE(fs::exists(output));

    // Cancel, half-way: the box says so, and nothing is left.
    ASSERT_NO_FATAL_FAILURE(press({"F2"}));
    EXPECT_TRUE(showsPartsOf("conversion_stopped", MainWindowParts));
    keepScreen("stopped");
    EXPECT_EQ(titleBecomes("Trivane"), "Trivane");
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(temporariesIn(output.parent_path()).empty());
    EXPECT_TRUE(running()) << box_.read("trivane.out");
}

void TrivaneOnADesktop::keepScreen(const std::string& name) const {
    const std::string file =
        std::string(TEST_BINARY_DIR) + "/" + desktopName() + "_" + name + ".png";
    desktop().screenshot().save(QString(file.c_str()));
}

void TrivaneOnADesktop::expectMp4(const fs::path& output) {
    const std::string file = quote(output.string());
    // An MP4 file is readable once it is whole (its index comes last). One
    // codec per stream (AC-3 comes with side data on lines of its own).
    std::string streams;
    for (int i = 0; i < 600 && streams.find("ac3") == std::string::npos; ++i) {
        pause(100);
        if (fs::exists(output))
            streams = run("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + file +
                          " 2>/dev/null | cut -d, -f1 | grep . | sort");
    }
    if (streams != "ac3\nmpeg4\n") {
        // Where the keys left it: the screen as it is now.
        const std::string last =
            std::string(TEST_BINARY_DIR) + "/" + desktopName() + "_last_screen.png";
        desktop().screenshot().save(QString(last.c_str()));
        ADD_FAILURE() << "no MP4 with MPEG-4 video and AC-3 sound: " << streams
                      << "\nthe screen is in " << last << "\n"
                      << box_.read("trivane.out");
    }
    EXPECT_EQ(run("ffprobe -v error -select_streams v -show_entries stream=width,height "
                  "-of csv=p=0 " +
                  file + " 2>/dev/null"),
              "320,240\n");
}

std::vector<std::string> TrivaneOnADesktop::temporariesIn(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".trivane-") != std::string::npos)
            found.push_back(e.path().filename().string());
    return found;
}

bool TrivaneOnADesktop::running() {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
}

void TrivaneOnADesktop::closeAndExpectExitZero() {
    ASSERT_TRUE(desktop().closeWindow(pid_));
    int status = -1;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        pause(100);
    }
    ASSERT_EQ(pid_, -1) << "still running after the window was closed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << box_.read("trivane.out");
}
