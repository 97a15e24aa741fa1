/*
 * Plays input from two queues: events ready for delivery, and steps that make more events.
 * waitForInput() runs one step when no event is queued, then hands over the whole event queue at
 * once. loadScript() turns script lines into steps, and runScriptLine() carries them out through
 * the same post functions that callers use. Since a wait runs at most one step, the application
 * can react to one line and repaint before the next.
 */
#include "offscreen/OffscreenScreen.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "KeyNames.h"
#include "Qt.h"

namespace phonetk {

OffscreenScreen::OffscreenScreen(const QSize& size)
    : size_(size), frame_(size.width(), size.height()) {}

void OffscreenScreen::present(const QImage& frame, const QRect& dirty) {
    // Taken at the frame's own width and height, not size_. This copy is what the script's "shot"
    // saves.
    frame_ = frame.copy(QRect(0, 0, frame.width(), frame.height()));
#ifdef PHONETK_TEST_BUILD
    lastDirty_ = dirty;
    ++presented_;
#else
    (void)dirty;  // the whole frame is kept
#endif
}

void OffscreenScreen::postKey(int key, const QString& text) {
    queue_.push_back(InputEvent::keyPress(key, text));
    queue_.push_back(InputEvent::keyRelease(key));
}

void OffscreenScreen::postText(const QString& text) {
    for (int i = 0; i < text.length(); ++i) {
        // The character travels as text because the key code does not tell its case: "a" and "A"
        // have the same code.
        const QString ch = text.mid(i, 1);
        postKey(KeyNames::keyForCharacter(ch.at(0)), ch);
    }
}

void OffscreenScreen::postClick(const QPoint& pos) {
    queue_.push_back(InputEvent::mouse(InputEvent::MousePress, pos, Qt::LeftButton));
    queue_.push_back(InputEvent::mouse(InputEvent::MouseRelease, pos, Qt::LeftButton));
}

void OffscreenScreen::postTap(const QPoint& pos) {
    queue_.push_back(InputEvent::touch(InputEvent::MousePress, pos));
    queue_.push_back(InputEvent::touch(InputEvent::MouseRelease, pos));
}

void OffscreenScreen::postDrag(const QPoint& from, const QPoint& to) {
    queue_.push_back(InputEvent::touch(InputEvent::MousePress, from));
    const QPoint way = to - from;
    const int longest = std::max(std::abs(way.x()), std::abs(way.y()));
    // Rounded up, so that no move exceeds DragStep on the longer axis: 10 pixels give (10 + 3) / 4
    // = 3 steps. A drag that goes nowhere still sends one move.
    const int steps = std::max(1, (longest + DragStep - 1) / DragStep);
    // Each point is reckoned from the start, so rounding does not add up: 10 pixels in 3 steps go
    // to 3, 6 and 10, and the last move lands exactly on the end.
    for (int i = 1; i <= steps; ++i)
        queue_.push_back(InputEvent::touch(
            InputEvent::MouseMove,
            QPoint(from.x() + way.x() * i / steps, from.y() + way.y() * i / steps)));
    queue_.push_back(InputEvent::touch(InputEvent::MouseRelease, to));
}

void OffscreenScreen::waitForInput(int timeoutMs, int wakeFd, std::vector<InputEvent>& out) {
    // A timeout of 0 is only a look at what is there, not idleness, so it runs no step.
    if (queue_.empty() && !steps_.empty() && timeoutMs != 0) {
        // Taken off the queue before it runs, because a step may call whenIdle() and change
        // steps_.
        auto step = std::move(steps_.front());
        steps_.pop_front();
        step();
    }
    if (!queue_.empty()) {
        out.insert(out.end(), queue_.begin(), queue_.end());
        queue_.clear();
        return;
    }
    if (!steps_.empty()) return;  // a step ran; let the loop take another turn
    // With a negative wakeFd no descriptor is polled and this is a plain sleep. wakeFd is not read
    // here; emptying it is left to the caller.
    pollfd p{wakeFd, POLLIN, 0};
    poll(&p, wakeFd >= 0 ? 1 : 0, timeoutMs);
}

Result<> OffscreenScreen::loadScript(const QString& path) {
    std::ifstream in(path.latin1());
    if (!in) return Failure(std::string("cannot read the input script ") + path.utf8());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The line is captured by value, since the next getline() overwrites it. A bad line is
        // reported only when its turn comes, and the lines after it still run.
        whenIdle([this, line] {
            if (!runScriptLine(line))
                fprintf(stderr, "offscreen script: cannot run \"%s\"\n", line.c_str());
        });
    }
    return {};
}

bool OffscreenScreen::runScriptLine(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    // Skips the blanks after the command but keeps those inside the rest: "text a b" types three
    // characters.
    std::getline(words >> std::ws, rest);
    if (command == "key") {
        const int key = KeyNames::keyForName(QString::fromUtf8(rest.c_str()));
        if (key == 0) return false;
        // A one-byte name such as "a" also types itself; "F1" or "Enter" send a key without text.
        const QString text = rest.size() == 1 ? QString::fromUtf8(rest.c_str()) : QString();
        postKey(key, text);
        return true;
    }
    if (command == "text") {
        postText(QString::fromUtf8(rest.c_str()));
        return true;
    }
    if (command == "click") {
        int x = 0;
        int y = 0;
        std::istringstream xy(rest);
        if (!(xy >> x >> y)) return false;
        postClick(QPoint(x, y));
        return true;
    }
    if (command == "tap") {
        int x = 0;
        int y = 0;
        std::istringstream xy(rest);
        // Anything left after the two numbers refuses the line: "tap 5 6 7" is not run.
        if (!(xy >> x >> y) || !(xy >> std::ws).eof()) return false;
        postTap(QPoint(x, y));
        return true;
    }
    if (command == "drag") {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::istringstream points(rest);
        if (!(points >> x1 >> y1 >> x2 >> y2) || !(points >> std::ws).eof()) return false;
        postDrag(QPoint(x1, y1), QPoint(x2, y2));
        return true;
    }
    if (command == "shot") {
        return !rest.empty() && frame_.save(QString::fromUtf8(rest.c_str()));
    }
    if (command == "close") {
        queue_.push_back(InputEvent::of(InputEvent::Close));
        return true;
    }
    return false;
}

}  // namespace phonetk
