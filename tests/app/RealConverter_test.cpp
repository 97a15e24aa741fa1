// Conversions with the system ffmpeg, run as an unprivileged user so that a
// folder without write permission refuses it even when the tests run as
// root: once as a plain ffmpeg behind a shell script (only its exit status is
// known) and once behind the converter launcher (which tells why).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "Sandbox.h"
#include "ZMessageDlg.h"
#include "zgui.h"

namespace {

class RealConverter : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to run the converter as another user";
        if (access("/usr/bin/ffmpeg", X_OK) != 0) GTEST_SKIP() << "no system ffmpeg";
        // The converter runs as nobody: the sandbox must let it in.
        chmod(box.path().c_str(), 0755);
        ASSERT_EQ(std::system("ffmpeg -nostdin -v error -f lavfi -i sine=duration=1 in.wav"), 0);
        box.write("notmedia.wav", "these are words, not sound\n");
        std::filesystem::create_directories(box.file("out"));
        chmod(box.file("out").c_str(), 0777);
        std::filesystem::create_directories(box.file("ro"));
        chmod(box.file("ro").c_str(), 0555);
        box.write("out/exists.ac3", "keep me");
        chmod(box.file("out/exists.ac3").c_str(), 0666);
        const std::string asNobody = "exec setpriv --reuid=65534 --regid=65534 --clear-groups ";
        if (GetParam()) {
            std::filesystem::copy_file(TRIVANE_FFMPEG_LAUNCHER, box.file("trivane-ffmpeg"));
            box.write("ffmpeg", "#!/bin/sh\n" + asNobody + "./trivane-ffmpeg \"$@\"\n", 0755);
        } else {
            box.write("ffmpeg", "#!/bin/sh\n" + asNobody + "/usr/bin/ffmpeg -hide_banner \"$@\"\n",
                      0755);
        }
        setenv("TRIVANE_SYSTEM_FFMPEG", "/usr/bin/ffmpeg", 1);
        // The overwrite question is answered by an empty standard input.
        savedStdin = dup(0);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        close(null);
        harness = std::make_unique<OffscreenApp>(box.file("trivane"));
        gui = new ZGui(nullptr, nullptr, 0);
    }
    void TearDown() override {
        delete gui;
        harness.reset();
        if (savedStdin >= 0) {
            dup2(savedStdin, 0);
            close(savedStdin);
        }
        unsetenv("TRIVANE_SYSTEM_FFMPEG");
    }
    // Converts to AC3; the text of the box shown afterwards, "" for none.
    std::string ac3(const std::string& in, const std::string& out) {
        gui->forTests().inputFile = QString::fromLatin1(box.file(in).c_str());
        gui->forTests().outputFile = QString::fromLatin1(box.file(out).c_str());
        std::string text;
        harness->screen().whenIdle([&] {
            QWidget* w = harness->app().activeWindow();
            if (w && w->inherits("ZMessageDlg")) {
                text = static_cast<ZMessageDlg*>(w)->text().utf8();
                // A question (an existing output) is answered No.
                const bool question =
                    static_cast<ZMessageDlg*>(w)->type() == ZMessageDlg::TypeYesNo;
                harness->screen().postKey(question ? Qt::Key_F2 : Qt::Key_Return);
            }
        });
        gui->ac3();
        harness->screen().whenIdle([&] { harness->app().quit(); });
        harness->app().exec();
        return text;
    }

    Sandbox box;
    std::unique_ptr<OffscreenApp> harness;
    ZGui* gui = nullptr;
    int savedStdin = -1;
};

}  // namespace

TEST_P(RealConverter, SuccessShowsNothingAndEachFailureSaysWhy) {
    const bool launcher = GetParam();
    EXPECT_EQ(ac3("in.wav", "out/ok.ac3"), "");
    EXPECT_GT(std::filesystem::file_size(box.file("out/ok.ac3")), 0u);

    const struct {
        const char* name;
        const char* in;
        const char* out;
        std::string mentions;  // a path the launcher's reason names
    } cases[] = {
        {"input not media", "notmedia.wav", "out/a.ac3", box.file("notmedia.wav")},
        {"output folder not writable", "in.wav", "ro/b.ac3", box.file("ro")},
    };
    for (const auto& c : cases) {
        const std::string text = ac3(c.in, c.out);
        if (launcher) {
            // The launcher's own reason, not the bare exit status.
            EXPECT_EQ(text.rfind("Conversion failed: ", 0), 0u) << c.name << ": " << text;
            EXPECT_EQ(text.find("exited with status"), std::string::npos) << c.name << ": " << text;
            EXPECT_NE(text.find(c.mentions), std::string::npos) << c.name << ": " << text;
        } else {
            EXPECT_EQ(text, "Conversion failed: ./ffmpeg exited with status 1") << c.name;
        }
    }
    // An existing output: Trivane asks first; No runs nothing.
    EXPECT_EQ(ac3("in.wav", "out/exists.ac3"),
              box.file("out/exists.ac3") + " already exists. Replace it?");
    EXPECT_EQ(box.read("out/exists.ac3"), "keep me");
    EXPECT_FALSE(box.exists("ro/b.ac3"));
}

INSTANTIATE_TEST_SUITE_P(Converter, RealConverter, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Launcher" : "PlainFfmpeg"; });
