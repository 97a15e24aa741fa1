/*
 * Uses the terminal on standard input and output as the phone's screen and keyboard. open() saves
 * the terminal's mode and enter() switches to raw mode; leave(), the exit hook and the crash
 * handlers all restore it through giveTerminalBack(). Frames pass from present() through the cell
 * grid and the renderer to the terminal, and waitForInput() feeds typed bytes to the decoder,
 * which turns them into events. The saved mode and terminalTaken are shared by the whole process
 * because signal handlers need them, so one screen at a time can hold the terminal.
 */
#include "terminal/TerminalScreen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "QImage.h"
#include "terminal/CellFontEngine.h"
#include "terminal/Utf8.h"

namespace phonetk {

namespace {

// How long an ESC waits for the rest of a sequence before it counts as the
// Escape key on its own.
constexpr int EscapeWaitMs = 60;

// Switches to the alternate screen, hides the cursor, turns on mouse button reports in the SGR
// form the decoder reads, then clears. LeaveSequence undoes these modes, and leaving the alternate
// screen brings the earlier contents back.
const char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1006h\x1b[0m\x1b[2J";
const char LeaveSequence[] = "\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";

// What the signal handlers and the exit hook need, kept where they can reach
// it without locks or allocation.
termios savedMode;
volatile sig_atomic_t terminalTaken = 0;
volatile sig_atomic_t hangupSignalled = 0;
// Wakes the wait on SIGWINCH and SIGHUP.
int resizePipe[2] = {-1, -1};

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
// Runs parallel to CrashSignals: entry i holds the earlier action of signal i.
struct sigaction previousCrash[sizeof CrashSignals / sizeof CrashSignals[0]];
struct sigaction previousResize;
struct sigaction previousHangup;
bool handlersInstalled = false;
bool exitHookRegistered = false;

// Goes on after partial writes and interruptions, and gives up silently on any other error. The
// signal handlers reach it too, so it must not allocate or lock.
void writeAll(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Async-signal-safe: write() and tcsetattr() only.
void giveTerminalBack() {
    if (!terminalTaken) return;
    // Cleared before the work starts, so that a crash or exit during it does not begin it a second
    // time.
    terminalTaken = 0;
    writeAll(LeaveSequence, sizeof LeaveSequence - 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

void onCrash(int sig) {
    giveTerminalBack();
    // Let the signal do what it would have done without us (a sanitizer's
    // report, a core dump, the end of the process).
    for (size_t i = 0; i < sizeof CrashSignals / sizeof CrashSignals[0]; ++i)
        if (CrashSignals[i] == sig) sigaction(sig, &previousCrash[i], nullptr);
    // Works at once because SA_NODEFER leaves the signal unblocked inside its own handler, and the
    // earlier action is already back in place.
    raise(sig);
}

void onResize(int) {
    // The interrupted code may be about to look at errno, which write() can change.
    const int saved = errno;
    if (resizePipe[1] >= 0) {
        const char b = 1;
        // A failed write is ignored: when the pipe is full, a wake-up is already waiting in it.
        [[maybe_unused]] const ssize_t n = write(resizePipe[1], &b, 1);
    }
    errno = saved;
}

void onHangup(int) {
    // Set before the byte is written, so that the wait finds the flag when the pipe wakes it.
    hangupSignalled = 1;
    onResize(0);
}

void installHandlers() {
    if (handlersInstalled) return;
    handlersInstalled = true;
    // The pipe is made once and outlives removeHandlers(). Should it fail, both ends stay -1,
    // which onResize(), drain() and poll() all skip.
    if (resizePipe[0] < 0 && pipe2(resizePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        resizePipe[0] = resizePipe[1] = -1;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = onCrash;
    sa.sa_flags = SA_NODEFER;
    for (size_t i = 0; i < sizeof CrashSignals / sizeof CrashSignals[0]; ++i)
        sigaction(CrashSignals[i], &sa, &previousCrash[i]);
    sa.sa_handler = onResize;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &previousResize);
    // SIGHUP closes the program the normal way, so the terminal is given
    // back. Where it is ignored (nohup), it stays ignored.
    sigaction(SIGHUP, nullptr, &previousHangup);
    if (previousHangup.sa_handler != SIG_IGN) {
        sa.sa_handler = onHangup;
        sigaction(SIGHUP, &sa, nullptr);
    }
    // atexit() cannot be undone, so the hook is registered once per process; it does nothing while
    // the terminal is not taken.
    if (!exitHookRegistered) {
        exitHookRegistered = true;
        std::atexit(giveTerminalBack);
    }
}

void removeHandlers() {
    if (!handlersInstalled) return;
    handlersInstalled = false;
    for (size_t i = 0; i < sizeof CrashSignals / sizeof CrashSignals[0]; ++i)
        sigaction(CrashSignals[i], &previousCrash[i], nullptr);
    sigaction(SIGWINCH, &previousResize, nullptr);
    sigaction(SIGHUP, &previousHangup, nullptr);
}

// Reads until nothing is left, so a valid descriptor must be non-blocking, as the pipe is;
// otherwise the last read would hang.
void drain(int fd) {
    char buf[64];
    while (fd >= 0 && read(fd, buf, sizeof buf) > 0) {
    }
}

}  // namespace

Result<std::unique_ptr<TerminalScreen>> TerminalScreen::open(const QSize& size) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return Failure("QWS_DISPLAY=terminal needs a terminal on standard input and output");
    // Checked before tcgetattr(), which would otherwise overwrite the saved mode with the raw one.
    if (terminalTaken) return Failure("the terminal is already in use by another screen");
    if (tcgetattr(STDIN_FILENO, &savedMode) != 0) {
        // Copied first, because building the message may change errno.
        const int error = errno;
        return Failure(std::string("cannot read the terminal's settings: ") + std::strerror(error),
                       error);
    }
    // Before any widget measures text.
    FontEngine::setCurrent(std::make_unique<CellFontEngine>());
    std::unique_ptr<TerminalScreen> screen(new TerminalScreen(size));
    installHandlers();
    screen->enter();
    return screen;
}

// A 240x320 screen gives 30x20 cells. The grid starts out blank, so enter() can draw before the
// first frame arrives.
TerminalScreen::TerminalScreen(const QSize& size)
    : size_(size),
      grid_(size.width() / CellFontEngine::CellWidth, size.height() / CellFontEngine::CellHeight),
      renderer_(TerminalRenderer::modeFor(std::getenv("COLORTERM"))) {}

TerminalScreen::~TerminalScreen() {
    // The terminal is given back while the handlers are still installed, so a crash up to that
    // point restores it too.
    leave();
    removeHandlers();
}

void TerminalScreen::enter() {
    if (active_ || inputClosed_) return;
    // Starts from the saved mode each time, so repeated suspend and resume do not add up changes.
    termios raw = savedMode;
    // With these off, Return arrives as CR, Ctrl-S and Ctrl-Q do not stop the output, and the
    // eighth bit that UTF-8 needs is kept.
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK | BRKINT);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_lflag |= ISIG;                // Ctrl-C stays an interrupt: the event loop quits on it
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // no stopping with the terminal in raw mode
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    // Set before the escape sequences go out, so a crash halfway through them is still undone.
    terminalTaken = 1;
    active_ = true;
    writeAll(EnterSequence, sizeof EnterSequence - 1);
    // Both outcomes of readSize() make the renderer forget what it showed, so draw() repaints
    // everything on the cleared screen.
    readSize();
    draw();
}

void TerminalScreen::leave() {
    if (!active_) return;
    active_ = false;
    giveTerminalBack();
}

void TerminalScreen::suspend() { leave(); }

void TerminalScreen::resume() {
    drain(resizePipe[0]);
    enter();
}

void TerminalScreen::setStatusText(const QString& text) {
    renderer_.setStatus(text.utf8());
    draw();  // shown now, or with the redraw after resume()
}

// Works only while the screen is suspended, when the terminal is in its saved mode and shows
// ordinary output.
void TerminalScreen::holdUntilKey(const QString& message) {
    if (active_ || inputClosed_) return;
    // Its lines, each as printable text (the terminal's one rule).
    std::string text = "\r\n";
    const std::string bytes = message.utf8();
    for (size_t start = 0;;) {
        const size_t end = bytes.find('\n', start);
        // On the last line end is npos; the huge count that results is cut by substr() to what
        // remains.
        text += printableUtf8(std::string_view(bytes).substr(start, end - start));
        if (end == std::string::npos) break;
        text += "\r\n";
        start = end + 1;
    }
    text += " ";
    writeAll(text.data(), text.size());
    // One key, unseen; what was typed before the message does not count.
    termios raw = savedMode;
    // Unlike in enter(), ISIG is off as well, so Ctrl-C counts as the key instead of raising an
    // interrupt.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSAFLUSH throws away input not yet read, which is what keeps earlier typing from answering
    // the message.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    char buf[64];
    ssize_t got;
    do {
        got = read(STDIN_FILENO, buf, sizeof buf);
    } while (got < 0 && errno == EINTR);
    // the rest of a key's sequence (an arrow, F1) goes with it
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // Each round waits up to EscapeWaitMs for more bytes. End of input or a read error ends the
    // loop.
    while (got > 0 && poll(&p, 1, EscapeWaitMs) > 0 && (p.revents & POLLIN))
        got = read(STDIN_FILENO, buf, sizeof buf);
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    writeAll("\r\n", 2);
}

// If the size cannot be read, the last known one stays in use; either way the next render() draws
// everything.
void TerminalScreen::readSize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        renderer_.setTerminalSize(ws.ws_col, ws.ws_row);
    else
        renderer_.invalidate();
}

void TerminalScreen::draw() {
    if (!active_) return;
    const std::string out = renderer_.render(grid_);
    writeAll(out.data(), out.size());
    // When the grid does not fit, the area is moved far away: a click at x = 1 becomes column
    // 1000, outside the grid, and is dropped.
    decoder_.setPhoneArea(renderer_.fits(grid_) ? renderer_.origin() : QPoint(-1000, -1000),
                          grid_.columns(), grid_.rows());
}

void TerminalScreen::present(const QImage& frame, const QRect&) {
    // The grid is kept even while suspended, so enter() shows the latest frame. The changed
    // rectangle is not needed, as the renderer finds the differences itself.
    grid_ = CellGrid::fromFrame(frame);
    draw();
}

void TerminalScreen::hungUp(std::vector<InputEvent>& out) {
    // The terminal is gone (end of input, hang-up): there is nothing left to
    // restore or draw on; close like a window would.
    inputClosed_ = true;
    // Keeps the exit hook and the crash handlers from writing to the lost terminal.
    terminalTaken = 0;
    active_ = false;
    out.push_back(InputEvent::of(InputEvent::Close));
}

// Returns once there are events, wakeFd is readable, the time is up or poll() fails. A negative
// timeout sets no limit, and 0 makes a single pass.
void TerminalScreen::waitForInput(int timeoutMs, int wakeFd, std::vector<InputEvent>& out) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const auto start = Clock::now();
    const auto deadline = start + milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        const auto now = Clock::now();
        int wait = timeoutMs < 0
                       ? -1
                       : static_cast<int>(std::max<int64_t>(
                             0, std::chrono::duration_cast<milliseconds>(deadline - now).count()));
        // An unfinished sequence shortens the wait: if its last bytes came 20 ms ago, poll() gets
        // at most 40 ms, even with no timeout. A flush may yield no event, as with a cut
        // character, and then the wait goes on.
        if (decoder_.pending()) {
            const int64_t waited =
                std::chrono::duration_cast<milliseconds>(now - pendingSince_).count();
            if (waited >= EscapeWaitMs) {
                decoder_.flush(out);
                if (!out.empty()) return;
            } else if (wait < 0 || wait > EscapeWaitMs - waited) {
                wait = static_cast<int>(EscapeWaitMs - waited);
            }
        }

        // poll() ignores negative descriptors, so while suspended the typed input is left unread
        // for whoever uses the terminal then.
        pollfd fds[3] = {{active_ && !inputClosed_ ? STDIN_FILENO : -1, POLLIN, 0},
                         {wakeFd, POLLIN, 0},
                         {resizePipe[0], POLLIN, 0}};
        const int n = poll(fds, 3, wait);
        if (n < 0 && errno != EINTR) return;
        if (n > 0 && (fds[2].revents & POLLIN)) {
            drain(resizePipe[0]);
            // Resize and hang-up share the pipe; the flag tells them apart, and a hang-up takes
            // precedence.
            if (hangupSignalled) {
                hangupSignalled = 0;
                out.push_back(InputEvent::of(InputEvent::Close));
            } else if (active_) {
                readSize();
                draw();
            }
        }
        // Input is looked at before the hang-up bits, so bytes that arrived before the terminal
        // went away are still decoded.
        if (n > 0 && (fds[0].revents & POLLIN)) {
            char buf[256];
            const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
            if (got > 0) {
                decoder_.feed(buf, static_cast<size_t>(got), out);
                // Restarted by each read, so the escape wait counts from the latest bytes, not
                // from the ESC itself.
                pendingSince_ = Clock::now();
                if (decoder_.takeRedrawRequest() && active_) {
                    readSize();  // forgets what the terminal shows
                    renderer_.invalidate();
                    draw();
                }
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                hungUp(out);
            }
        } else if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            hungUp(out);
        }
        if (!out.empty() || (n > 0 && (fds[1].revents & POLLIN))) return;
        // A sequence still pending holds the call past the deadline until it is completed or
        // flushed. With a timeout of 0 it is left for a later call instead.
        if (timeoutMs >= 0 && Clock::now() >= deadline && !decoder_.pending()) return;
        if (timeoutMs == 0) return;
    }
}

}  // namespace phonetk
