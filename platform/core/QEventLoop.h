#pragma once

#include <functional>
#include <vector>

class QObject;

// The one event loop of the process, with nesting.
//
// enterLoop() runs turns until exitLoop() is called (which ends the innermost
// running loop once the current handler returns) or until quit() (which ends
// every running loop). A turn: run the calls posted so far, delete the objects
// whose deletion was deferred to this loop level, then let the driver (the GUI
// application: paint what changed, wait for input, dispatch it) do its part.
//
// SIGINT, SIGTERM and SIGHUP (unless ignored from the start, as under nohup),
// once installSignalHandlers() ran, make the loop quit through this same
// path; the handler only writes a byte to a pipe that the driver's wait
// watches.
//
// busyTurn() is the turn taken while the thread waits for something else (a
// child program): the driver keeps the screen alive but hands out no input,
// and no posted call or deferred deletion runs, so no handler runs twice.
class QEventLoop {
public:
    class Driver {
    public:
        virtual ~Driver() = default;
        // Does the GUI's part of one turn; may block up to timeoutMs (-1:
        // until something happens) but must return when wakeFd() is readable.
        virtual void processTurn(int timeoutMs) = 0;
        // Keeps the screen alive without dispatching: paints, reads input
        // without waiting, drops keys and clicks, repaints an uncovered
        // screen, and quits when the window is closed.
        virtual void processBusyTurn() {}
    };

    // What a running loop keeps: its driver, its nesting level and an exit
    // or quit not yet acted on. The GUI application owns one for its
    // lifetime, so a quit left pending when one application ends does not
    // reach the next; without one the loop runs on a state of its own.
    // Posted calls and deferred deletions belong to the process, not to a
    // state. States nest: the newest one alive is in use.
    class State {
    public:
        explicit State(Driver* driver = nullptr);
        ~State();
        State(const State&) = delete;
        State& operator=(const State&) = delete;

    private:
        friend class QEventLoop;
        Driver* driver_;
        State* previous_;
        int level_ = 0;
        bool quitNow_ = false;
        bool exitInnermost_ = false;
        int exitCode_ = 0;
    };

    // Runs the outermost loop: clears an earlier quit, runs until quit(),
    // and returns the code given to quit().
    static int exec();
    // Runs a nested loop until exitLoop() or quit().
    static void enterLoop();
    static void exitLoop();
    static void quit(int code = 0);
    static bool quitRequested();
    // True once the innermost loop was told to exit (or everything to quit):
    // a driver stops handing out events then, and leaves the rest for
    // whichever loop runs next.
    static bool exitPending();
    static int loopLevel();

    // One turn that does not block.
    static void processEvents();
    // One busy turn: the driver's busy part, then a wait of up to timeoutMs
    // until one of fds (or the wake descriptor) is readable. A quit signal
    // that arrived makes the loop quit, as in a normal turn.
    static void busyTurn(const std::vector<int>& fds, int timeoutMs);

    // Runs fn at the start of the next turn of whatever loop is running.
    static void postCall(std::function<void()> fn);
    static void postDeferredDelete(QObject* object);
    // Called by ~QObject: drops pending work for an object being destroyed.
    static void forgetObject(QObject* object);

    static void installSignalHandlers();
    static void restoreSignalHandlers();
    // Readable when the loop should stop waiting (a signal arrived, wake()).
    static int wakeFd();
    static void wake();
    // Drains the wake pipe; returns true when a quit signal arrived meanwhile.
    static bool takeWakeUp();
    // The signal that last made the loop quit (0 when none did).
    static int quitSignal();

private:
    static State& state();
    static void turn(bool mayBlock);
};
