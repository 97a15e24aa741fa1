#include <csignal>

#include "QApplication.h"
#include "QEventLoop.h"
#include "ZApplication.h"
#include "zgui.h"

ZApplication* app = nullptr;

namespace {

// Starts from known signal dispositions and mask, whatever the parent left:
// some start programs with SIGCHLD ignored (the system then reaps children
// unasked, and a failed conversion would leave no status to report) or with
// signals blocked (SIGTERM would never arrive). Every signal ignored from the
// start goes back to its default, but a hang-up ignored as under nohup, which
// stays ignored on purpose; none stays blocked.
void startFromKnownSignalState() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction now {};
        if (sig == SIGHUP || sigaction(sig, nullptr, &now) != 0) continue;
        if (now.sa_handler == SIG_IGN) sigaction(sig, &byDefault, nullptr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    startFromKnownSignalState();
    app = new ZApplication(argc, argv, QApplication::GuiClient);
    ZGui* gui = new ZGui(nullptr, nullptr, 0);
    // Told to end while the set-up ran: the window is not entered at all.
    const int result = QEventLoop::quitRequested() && !app->failed() ? 0 : app->exec();
    if (gui) delete gui;
    if (app) delete app;
    app = nullptr;
    return result;
}
