#include "WaylandSession.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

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

namespace {

// What enter() changes, and the values before it (null: unset).
const char* const EnteredVariables[] = {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER",
                                        "DISPLAY"};
std::vector<std::pair<std::string, std::unique_ptr<std::string>>> before;

}  // namespace

void WaylandSession::enter() const {
    if (before.empty())
        for (const char* name : EnteredVariables) {
            const char* value = std::getenv(name);
            before.emplace_back(name, value ? std::make_unique<std::string>(value) : nullptr);
        }
    setenv("WAYLAND_DISPLAY", display_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_.path.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "wayland", 1);
    unsetenv("DISPLAY");
}

void WaylandSession::leave() {
    for (const auto& [name, value] : before) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    before.clear();
}

std::vector<std::string> WaylandSession::clientEnvironment() const {
    // This session's sockets, nothing of another desktop.
    std::vector<std::string> env = {"WAYLAND_DISPLAY=" + display_, "SWAYSOCK=" + swaySocket_,
                                    "XDG_RUNTIME_DIR=" + runtime_.path};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0 &&
            std::strncmp(*e, "SWAYSOCK=", 9) != 0 &&
            std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.push_back(*e);
    return env;
}

pid_t WaylandSession::spawn(const std::vector<std::string>& argv, std::vector<std::string> env,
                            bool asNobody, int output) const {
    // Everything the child needs is made before fork: after it, only
    // async-signal-safe calls.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    const std::string logFile = logs_.file("session.log");
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(null, 0);
        dup2(output >= 0 ? output : null, 1);
        dup2(log, 2);
        if (asNobody && (setgroups(0, nullptr) != 0 || setgid(NoGroup) != 0 || setuid(Nobody) != 0))
            _exit(126);
        // A test program that dies without its destructors (a crash, the
        // time limit's SIGKILL) takes the compositor and the keyboard with
        // it. Set after the change of user, which clears it.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(125);
        execvpe(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    if (log >= 0) close(log);
    if (null >= 0) close(null);
    return pid;
}

bool WaylandSession::run(const std::vector<std::string>& argv, std::string* out) const {
    int fds[2] = {-1, -1};
    if (out && pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t pid = spawn(argv, clientEnvironment(), false, out ? fds[1] : -1);
    if (out) close(fds[1]);
    if (pid < 0) {
        if (out) close(fds[0]);
        return false;
    }
    // At most twenty seconds: a tool that hangs is ended, and has failed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    if (out) {
        out->clear();
        char buf[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd p{fds[0], POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            out->append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
    }
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return false;
        }
        pause(2);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

QRect WaylandSession::windowRect(pid_t pid) const {
    for (int i = 0; i < 500; ++i) {
        const QRect r = windowRectNow(pid);
        if (!r.isEmpty()) return r;
        pause(20);
    }
    return QRect();
}

std::string WaylandSession::log() const {
    std::ifstream in(logs_.file("session.log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
