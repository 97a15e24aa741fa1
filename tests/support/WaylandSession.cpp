#include "WaylandSession.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// The first socket in dir whose name starts with prefix and ends with suffix.
std::string findSocket(const std::string& dir, const std::string& prefix,
                       const std::string& suffix) {
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() >= prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                e->d_type == DT_SOCK) {
                found = dir + "/" + name;
                break;
            }
        }
        closedir(d);
    }
    return found;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Ends a child: SIGTERM, then SIGKILL when it has not gone within a second.
void endChild(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        pause(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The integer after "key": in text from position from, or -1.
int jsonInt(const std::string& text, size_t from, const char* key) {
    const size_t at = text.find(std::string("\"") + key + "\":", from);
    if (at == std::string::npos) return -1;
    return std::atoi(text.c_str() + at + std::strlen(key) + 3);
}

}  // namespace

WaylandSession::WaylandSession(Log log) : verbose_(log == Log::Verbose) {
    for (const char* tool : {"sway", "swaymsg", "grim", "wtype"}) {
        if (!onPath(tool)) {
            unavailable_ = std::string(tool) + " is not installed";
            missingTools_ = true;
            return;
        }
    }
    if (runtime_.path.empty() || logs_.path.empty()) {
        unavailable_ = "cannot make a temporary folder";
        return;
    }
    if (!start()) stop();
}

WaylandSession::~WaylandSession() { stop(); }

bool WaylandSession::start() {
    // No bar, no borders, nothing drawn but the windows; each window floats
    // at the size it asks for, centred on the output.
    {
        std::ofstream config(runtime_.file("config"));
        config << "output HEADLESS-1 resolution " << Width << "x" << Height
               << " position 0 0 scale 1\n"
                  "default_border none\n"
                  "default_floating_border none\n"
                  "focus_follows_mouse no\n"
                  "xwayland disable\n"
                  "for_window [title=\".*\"] floating enable\n";
    }
    const bool root = geteuid() == 0;
    if (root) {
        // The runtime folder belongs to the user the compositor runs as.
        if (chown(runtime_.path.c_str(), Nobody, NoGroup) != 0 ||
            chown(runtime_.file("config").c_str(), Nobody, NoGroup) != 0) {
            unavailable_ = "cannot hand the runtime folder to nobody";
            return false;
        }
    }
    // The compositor's own small environment: the headless backend, no
    // input devices of the machine, drawing in memory.
    std::vector<std::string> command{"sway", "-c", runtime_.file("config")};
    if (verbose_) command.push_back("-d");
    compositor_ =
        spawn(command,
              {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + runtime_.path,
               "XDG_RUNTIME_DIR=" + runtime_.path, "XDG_CACHE_HOME=" + runtime_.path,
               "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"},
              root, -1);
    if (compositor_ < 0) {
        unavailable_ = "cannot start sway";
        return false;
    }
    // Up when both sockets are there and it answers on its command socket.
    for (int i = 0; i < 1000; ++i) {
        if (waitpid(compositor_, nullptr, WNOHANG) == compositor_) {
            compositor_ = -1;
            unavailable_ = "sway ended at start: " + log();
            return false;
        }
        if (display_.empty()) display_ = findSocket(runtime_.path, "wayland-", "");
        if (swaySocket_.empty()) swaySocket_ = findSocket(runtime_.path, "sway-ipc.", ".sock");
        if (!display_.empty() && !swaySocket_.empty() && run({"swaymsg", "-t", "get_outputs"}))
            break;
        pause(10);
    }
    if (display_.empty() || swaySocket_.empty()) {
        unavailable_ = "sway did not come up: " + log();
        return false;
    }
    if (holdKeyboard()) return true;
    unavailable_ = "the seat has no keyboard: " + log();
    return false;
}

bool WaylandSession::holdKeyboard() {
    // This wtype sleeps (33 minutes) holding its virtual keyboard until it
    // is ended; the one it replaces goes once the new one is on the seat.
    const int before = keyboards();
    const pid_t previous = keyboard_;
    keyboard_ = spawn({"wtype", "-s", "2000000", "-k", "Shift_L"}, clientEnvironment(), false, -1);
    bool held = false;
    for (int i = 0; i < 500 && !held; ++i) {
        held = keyboards() > before;
        if (!held) pause(10);
    }
    endChild(previous);
    return held;
}

int WaylandSession::keyboards() const {
    std::string seats;
    if (!run({"swaymsg", "-t", "get_seats"}, &seats)) return 0;
    int n = 0;
    for (size_t at = 0; (at = seats.find("\"type\": \"keyboard\"", at)) != std::string::npos; ++at)
        ++n;
    return n;
}

void WaylandSession::stop() {
    endChild(keyboard_);
    keyboard_ = -1;
    endChild(compositor_);
    compositor_ = -1;
}

void WaylandSession::enter() const {
    change({{"WAYLAND_DISPLAY", display_.c_str()},
            {"XDG_RUNTIME_DIR", runtime_.path.c_str()},
            {"SDL_VIDEODRIVER", "wayland"},
            {"DISPLAY", nullptr}});
}

std::vector<std::string> WaylandSession::clientEnvironment() const {
    // This session's sockets, nothing of another desktop.
    return environmentWithout({"WAYLAND_DISPLAY=", "SWAYSOCK=", "XDG_RUNTIME_DIR=", "DISPLAY="},
                              {"WAYLAND_DISPLAY=" + display_, "SWAYSOCK=" + swaySocket_,
                               "XDG_RUNTIME_DIR=" + runtime_.path});
}

bool WaylandSession::run(const std::vector<std::string>& argv, std::string* out) const {
    return Desktop::run(argv, clientEnvironment(), out);
}

QImage WaylandSession::screenshot() const {
    const std::string file = logs_.file("screenshot.png");
    unlink(file.c_str());
    QImage image;
    if (!run({"grim", "-t", "png", file}) || !image.load(QString(file.c_str()))) return QImage();
    return image;
}

bool WaylandSession::type(const std::string& text) {
    const bool typed = run({"wtype", "--", text});
    return holdKeyboard() && typed;
}

bool WaylandSession::keys(const std::vector<std::string>& names) {
    std::vector<std::string> argv{"wtype"};
    for (const auto& name : names) {
        argv.push_back("-k");
        argv.push_back(name);
    }
    const bool typed = run(argv);
    return holdKeyboard() && typed;
}

bool WaylandSession::command(const std::string& swayCommand) const {
    std::string reply;
    return run({"swaymsg", "--", swayCommand}, &reply) &&
           reply.find("\"success\": false") == std::string::npos;
}

namespace {

// Where the node of the window of process pid begins in a sway tree, or npos.
// A window's node gives its "rect" and "name" before its "pid", with no
// other node in between (a window has no children).
size_t windowNode(const std::string& tree, pid_t pid) {
    const size_t at = tree.find("\"pid\": " + std::to_string(pid) + ",");
    if (at == std::string::npos) return at;
    return tree.rfind("\"rect\": {", at);
}

}  // namespace

QRect WaylandSession::windowRectNow(pid_t pid) const {
    std::string tree;
    if (!run({"swaymsg", "-t", "get_tree"}, &tree)) return QRect();
    const size_t rect = windowNode(tree, pid);
    if (rect == std::string::npos) return QRect();
    const int x = jsonInt(tree, rect, "x"), y = jsonInt(tree, rect, "y");
    const int w = jsonInt(tree, rect, "width"), h = jsonInt(tree, rect, "height");
    if (w <= 0 || h <= 0) return QRect();
    return QRect(x, y, w, h);
}

std::string WaylandSession::windowTitle(pid_t pid) const {
    std::string tree;
    if (!run({"swaymsg", "-t", "get_tree"}, &tree)) return std::string();
    const size_t node = windowNode(tree, pid);
    if (node == std::string::npos) return std::string();
    const size_t name = tree.find("\"name\": \"", node);
    if (name == std::string::npos) return std::string();
    // JSON string escapes: only \" and \\ are expected in a title.
    std::string title;
    for (size_t i = name + 9; i < tree.size() && tree[i] != '"'; ++i) {
        if (tree[i] == '\\' && i + 1 < tree.size()) ++i;
        title += tree[i];
    }
    return title;
}

bool WaylandSession::closeWindow(pid_t pid) {
    return command("[pid=" + std::to_string(pid) + "] kill");
}
