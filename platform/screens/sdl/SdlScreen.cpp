#include "sdl/SdlScreen.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "KeyNames.h"
#include "QColor.h"
#include "QFont.h"
#include "QFontMetrics.h"
#include "QImage.h"
#include "QPainter.h"
#include "Qt.h"
#include "StartWatchdog.h"
#include "sdl/GamePads.h"
#include "sdl/SurfaceCanvas.h"
#include "sdl/WaylandCanvas.h"
#include "sdl/WindowConnection.h"

namespace phonetk {

namespace {

int specialKey(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_LEFT:
            return Qt::Key_Left;
        case SDLK_RIGHT:
            return Qt::Key_Right;
        case SDLK_UP:
            return Qt::Key_Up;
        case SDLK_DOWN:
            return Qt::Key_Down;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_RETURN2:
            return Qt::Key_Return;
        case SDLK_F1:
            return Qt::Key_F1;
        case SDLK_F2:
            return Qt::Key_F2;
        case SDLK_BACKSPACE:
            return Qt::Key_Backspace;
        case SDLK_ESCAPE:
            return Qt::Key_Escape;
        case SDLK_DELETE:
            return Qt::Key_Delete;
        case SDLK_HOME:
            return Qt::Key_Home;
        case SDLK_END:
            return Qt::Key_End;
        case SDLK_TAB:
            return Qt::Key_Tab;
        case SDLK_PAGEUP:
            return Qt::Key_Prior;
        case SDLK_PAGEDOWN:
            return Qt::Key_Next;
        default:
            return 0;
    }
}

int modifiers(Uint16 mod) {
    int state = 0;
    if (mod & KMOD_SHIFT) state |= Qt::ShiftButton;
    if (mod & KMOD_CTRL) state |= Qt::ControlButton;
    if (mod & KMOD_ALT) state |= Qt::AltButton;
    return state;
}

// How long a Wayland compositor has to answer before SDL is let at it.
constexpr int WaylandAnswerMs = 1500;

// Draws a black frame into the canvas and, where allowed before the window
// is shown, has it shown.
Result<> checkCanvas(WindowCanvas& canvas, bool showBlack) {
    const Result<SDL_Surface*> pixels = canvas.pixels();
    if (!pixels) return pixels.failure();
    if (!showBlack) return {};
    SDL_FillRect(pixels.value(), nullptr, SDL_MapRGB(pixels.value()->format, 0, 0, 0));
    return canvas.show(nullptr, 0);
}

bool readable(int fd) {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

}  // namespace

int SdlScreen::scaleFor(const char* setting, const QSize& phone, const QSize& usable,
                        std::string& note) {
    // Room for the window's frame and title bar.
    constexpr int FrameWidth = 16, FrameHeight = 48;
    int fits = 1;
    for (int s = 2; s <= 4; ++s)
        if (phone.width() * s + FrameWidth <= usable.width() &&
            phone.height() * s + FrameHeight <= usable.height())
            fits = s;
    const int standard = std::min(2, fits);
    note.clear();
    if (!setting || !*setting) return standard;
    const std::string value = setting;
    if (value.size() != 1 || value[0] < '1' || value[0] > '4') {
        note = "QWS_SCALE=" + value + " is not a scale (1, 2, 3 or 4): using " +
               std::to_string(standard);
        return standard;
    }
    const int asked = value[0] - '0';
    if (asked > fits) {
        note = "QWS_SCALE=" + value + " does not fit the screen (" +
               std::to_string(usable.width()) + "x" + std::to_string(usable.height()) +
               " usable): using " + std::to_string(fits);
        return fits;
    }
    return asked;
}

QRect SdlScreen::placement(const QSize& phone, const QSize& window, int statusLine) {
    if (phone.width() <= 0 || phone.height() <= 0 || window.width() <= 0 || window.height() <= 0)
        return QRect(0, 0, 0, 0);
    if (statusLine > 0 && window.height() - 2 * statusLine >= phone.height()) {
        // the same room above as the line takes below, so the phone stays centred
        return placement(phone, QSize(window.width(), window.height() - 2 * statusLine))
            .translated(0, statusLine);
    }
    int w, h;
    const int whole = std::min(window.width() / phone.width(), window.height() / phone.height());
    if (whole >= 1) {
        w = phone.width() * whole;
        h = phone.height() * whole;
    } else if (window.width() * phone.height() <= window.height() * phone.width()) {
        w = window.width();  // narrower than the phone: as wide as the window
        h = std::max(1, window.width() * phone.height() / phone.width());
    } else {
        h = window.height();
        w = std::max(1, window.height() * phone.width() / phone.height());
    }
    return QRect((window.width() - w) / 2, (window.height() - h) / 2, w, h);
}

int SdlScreen::statusLineHeight(int height) { return 2 * std::max(12, height / 40); }

Result<std::unique_ptr<SdlScreen>> SdlScreen::open(const QSize& size, const Options& options) {
    const auto fail = [](const std::string& why) {
        return Failure("cannot open a window (" + why + ")");
    };
    // SIGINT/SIGTERM belong to the application's event loop.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string driver;
    if (options.driver) {
        driver = options.driver;
    } else if (const char* named = std::getenv("SDL_VIDEODRIVER"); named && *named) {
        driver = named;
    } else {
        // Only a real desktop will do: SDL would otherwise fall back to an
        // invisible off-screen window and nobody would see a thing.
        driver = wayland ? "wayland,x11" : "x11";
    }
    // Over what an earlier try in this process asked for.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    // SDL waits for ever for a compositor that takes the connection and
    // never answers; ask it first, briefly.
    if (driver.rfind("wayland", 0) == 0) {
        if (Result<> answered = WaylandCanvas::answers(wayland, WaylandAnswerMs); !answered) {
            if (driver == "wayland") return fail(answered.failure().why());
            driver = "x11";
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(SDL_GetError());
    const std::string current = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (current == "dummy" || current == "offscreen") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("SDL's " + current + " video driver shows nothing on a screen");
    }
    // On X11 a window surface in shared memory: the accelerated path costs
    // ~90 MB of memory for nothing a 240x320 screen needs. Elsewhere SDL
    // has no surface of that kind (Wayland gets a canvas of its own below).
    if (current == "x11")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    else
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    SDL_Rect usable{0, 0, 1 << 15, 1 << 15};
    SDL_GetDisplayUsableBounds(0, &usable);
    std::string note;
    const int scale = scaleFor(std::getenv("QWS_SCALE"), size, QSize(usable.w, usable.h), note);
    if (!note.empty())
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, note.c_str());
    // Hidden until there is something to show. On Wayland the user (or a
    // tiling compositor) can only make it another size when it says so.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (current == "wayland") flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* window = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, size.width() * scale,
                                          size.height() * scale, flags);
    if (!window) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(why);
    }
    std::unique_ptr<SdlScreen> screen(new SdlScreen(window, size, nullptr));
    screen->pads_ = std::make_unique<GamePads>(options.padDevices);
    screen->wayland_ = current == "wayland";
    screen->windowedSize_ = QSize(size.width() * scale, size.height() * scale);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");  // over an earlier screen's
    if (options.fullScreen) screen->applyFullScreen(true);
    Result<std::unique_ptr<WindowCanvas>> canvas = std::unique_ptr<WindowCanvas>();
    if (options.canvas)
        canvas = options.canvas(window);
    else if (current == "wayland")
        canvas = WaylandCanvas::create(window);
    else
        canvas = std::unique_ptr<WindowCanvas>(std::make_unique<SurfaceCanvas>(window));
    // (On failure the canvas, made after the window, goes first.)
    if (!canvas) return fail(canvas.failure().why());
    // Whether pictures reach the display at all: the window's pixels, and,
    // where that is allowed before the window is shown (not on Wayland, where
    // a surface takes pictures only once it is a window), a black frame.
    Result<> works = checkCanvas(**canvas, current != "wayland");
    if (!works) return fail(works.failure().why());
    // Typed characters come as SDL's text events (its keyboard translation:
    // the user's layout, dead keys, compose). On X11 its text input stays on
    // for good, as an input method's windows may come with it. On Wayland it
    // also brings up the compositor's on-screen keyboard, so there it runs
    // only while a field that takes text has the focus (setTextInput), and
    // the text events are kept on without it: characters typed while a list
    // has the focus still arrive (a save dialog writes them into its name
    // field).
    if (screen->wayland_)
        screen->applyTextInput();
    else
        SDL_StartTextInput();
    screen->canvas_ = std::move(canvas).value();
    // Without SDL's game controllers the window works all the same.
    screen->pads_->start();
    return screen;
}

SdlScreen::SdlScreen(SDL_Window* window, const QSize& size, std::unique_ptr<WindowCanvas> canvas)
    : window_(window),
      size_(size),
      canvas_(std::move(canvas)),
      baseTitle_(SDL_GetWindowTitle(window)),
      connection_(windowConnection(window)) {}

SdlScreen::~SdlScreen() {
    pads_.reset();
    canvas_.reset();  // its buffers belong to the window
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

void SdlScreen::failed(const Failure& why) {
    fail(QString("the window stopped showing pictures: ") + QString::fromUtf8(why.why().c_str()));
}

bool SdlScreen::fullScreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlScreen::setFullScreen(bool on) {
    if (on == fullScreen() || !failure().isEmpty()) return;
    applyFullScreen(on);
    showTitle();
    if (shown_) repaint();
}

void SdlScreen::setPadSettings(const PadSettings& settings) { pads_->setSettings(settings); }

QString SdlScreen::padButtonName(SoftKey key) const { return pads_->buttonName(key); }

void SdlScreen::applyFullScreen(bool on) {
    // Full screen, pads count without the keyboard focus (see the header).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, on ? "1" : "0");
    if (on) {
        int display = SDL_GetWindowDisplayIndex(window_);
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0) {
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, bounds.x, bounds.y);
            SDL_SetWindowSize(window_, bounds.w, bounds.h);
        }
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowedSize_.width(), windowedSize_.height());
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

void SdlScreen::setTextInput(bool on) {
    if (!wayland_ || on == textInput_) return;
    textInput_ = on;
    applyTextInput();
}

void SdlScreen::applyTextInput() {
    if (textInput_) {
        SDL_StartTextInput();
        return;
    }
    // Stopping withdraws the text-input protocol (the on-screen keyboard) and
    // SDL's text events with it; the events come back, the protocol stays off.
    SDL_StopTextInput();
    SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
}

void SdlScreen::setTitle(const QString& title) {
    if (title.isEmpty()) return;
    baseTitle_ = title.utf8();
    showTitle();
}

void SdlScreen::setStatusText(const QString& text) {
    statusText_ = text.utf8();
    showTitle();
    if (!shown_ || !fullScreen() || !failure().isEmpty()) return;
    const Result<SDL_Surface*> pixels = canvas_->pixels();
    if (!pixels) {
        failed(pixels.failure());
        return;
    }
    SDL_Surface* target = pixels.value();
    if (QSize(target->w, target->h) != windowSize_) {
        repaint();
        return;
    }
    const QRect r = drawStatusLine(target);
    if (r.isEmpty()) return;
    const SDL_Rect rect{r.x(), r.y(), r.width(), r.height()};
    if (Result<> shown = canvas_->show(&rect, 1); !shown) failed(shown.failure());
}

void SdlScreen::showTitle() {
    // Full screen the title is out of sight: the status has its own line.
    const std::string title =
        statusText_.empty() || fullScreen() ? baseTitle_ : baseTitle_ + " - " + statusText_;
    SDL_SetWindowTitle(window_, title.c_str());
}

QRect SdlScreen::drawStatusLine(SDL_Surface* target) {
    if (!fullScreen()) return QRect();
    const int top = placed_.y() + placed_.height();
    const QRect line =
        QRect(0, top, target->w, std::min(statusLineHeight(target->h), target->h - top));
    if (line.width() <= 0 || line.height() <= 0) return QRect();
    QImage strip(line.width(), line.height(), QImage::Format_RGB32);
    strip.fill(0xff000000u);
    if (!statusText_.empty()) {
        QPainter p(&strip);
        const QFont font(statusLineHeight(target->h) / 2);
        p.setFont(font);
        p.setPen(QColor(0xd0, 0xd0, 0xd0));
        const QString text = QFontMetrics(font).elidedText(QString::fromUtf8(statusText_.c_str()),
                                                           std::max(1, placed_.width()));
        p.drawText(QRect(0, 0, line.width(), line.height()), Qt::AlignCenter, text);
    }
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<QRgb*>(strip.constScanLine(0)), strip.width(), strip.height(), 32,
        strip.width() * 4, SDL_PIXELFORMAT_XRGB8888);
    if (!source) return QRect();
    SDL_Rect to{line.x(), line.y(), line.width(), line.height()};
    SDL_BlitSurface(source, nullptr, target, &to);
    SDL_FreeSurface(source);
    return line;
}

void SdlScreen::repaint() {
    if (!failure().isEmpty()) return;
    const Result<SDL_Surface*> pixels = canvas_->pixels();
    if (!pixels) {
        failed(pixels.failure());
        return;
    }
    SDL_Surface* target = pixels.value();
    windowSize_ = QSize(target->w, target->h);
    placed_ = placement(size_, windowSize_, fullScreen() ? statusLineHeight(target->h) : 0);
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    if (!frame_.isNull()) {
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<QRgb*>(frame_.constScanLine(0)), frame_.width(), frame_.height(), 32,
            frame_.width() * 4, SDL_PIXELFORMAT_XRGB8888);
        if (source) {
            SDL_Rect to{placed_.x(), placed_.y(), placed_.width(), placed_.height()};
            SDL_BlitScaled(source, nullptr, target, &to);
            SDL_FreeSurface(source);
        }
    }
    drawStatusLine(target);
    if (Result<> shown = canvas_->show(nullptr, 0); !shown) failed(shown.failure());
}

void SdlScreen::present(const QImage& frame, const QRect& dirty) {
    if (!failure().isEmpty()) return;
    frame_ = frame;
    if (!shown_) {
        shown_ = true;
        {
            // On Wayland showing waits for the compositor's answer.
            StartWatchdog watchdog(StartWatchdog::StartLimitSeconds,
                                   "the window did not appear within " +
                                       std::to_string(StartWatchdog::StartLimitSeconds) +
                                       " seconds: the display server does not answer");
            SDL_ShowWindow(window_);
        }
        repaint();
        return;
    }
    const Result<SDL_Surface*> pixels = canvas_->pixels();
    if (!pixels) {
        failed(pixels.failure());
        return;
    }
    SDL_Surface* target = pixels.value();
    if (QSize(target->w, target->h) != windowSize_ || frame.width() != size_.width() ||
        frame.height() != size_.height()) {
        repaint();
        return;
    }
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<QRgb*>(frame.constScanLine(0)), frame.width(), frame.height(), 32,
        frame.width() * 4, SDL_PIXELFORMAT_XRGB8888);
    if (!source) return;
    const QRect r = dirty & QRect(0, 0, frame.width(), frame.height());
    // the dirty rectangle in window pixels, edges rounded outwards
    const int x0 = placed_.x() + r.x() * placed_.width() / size_.width();
    const int y0 = placed_.y() + r.y() * placed_.height() / size_.height();
    const int x1 =
        placed_.x() + ((r.right() + 1) * placed_.width() + size_.width() - 1) / size_.width();
    const int y1 =
        placed_.y() + ((r.bottom() + 1) * placed_.height() + size_.height() - 1) / size_.height();
    SDL_Rect from{r.x(), r.y(), r.width(), r.height()};
    SDL_Rect to{x0, y0, x1 - x0, y1 - y0};
    if (placed_.width() == size_.width() && placed_.height() == size_.height())
        SDL_BlitSurface(source, &from, target, &to);
    else
        SDL_BlitScaled(source, &from, target, &to);
    SDL_FreeSurface(source);
    if (Result<> shown = canvas_->show(&to, 1); !shown) failed(shown.failure());
}

bool SdlScreen::pump(std::vector<InputEvent>& out) {
    const size_t before = out.size();
    const QString names[2] = {pads_->buttonName(LeftSoftKey), pads_->buttonName(RightSoftKey)};
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate(&e, out);
    pads_->repeat(SDL_GetTicks64(), out);
    // The soft-key bar shows other names (or none): drawn again.
    if (pads_->buttonName(LeftSoftKey) != names[0] || pads_->buttonName(RightSoftKey) != names[1])
        out.push_back(InputEvent::of(InputEvent::Expose));
    return out.size() > before;
}

void SdlScreen::waitForInput(int timeoutMs, int wakeFd, std::vector<InputEvent>& out) {
    // Never SDL_WaitEvent: its wake-up messages go to the window from a second
    // X connection, and one still on its way when the window is destroyed
    // ends the program with an X error at SDL_Quit. The X connection and the
    // wake descriptor are watched together instead.
    if (!failure().isEmpty()) return;
    const Uint64 start = SDL_GetTicks64();
    std::vector<pollfd> fds;
    for (;;) {
        // Pumping also answers the window manager and redraws an uncovered
        // window, whether or not input is taken.
        if (pump(out) || readable(wakeFd) || !failure().isEmpty()) return;
#ifdef PHONETK_TEST_BUILD
        if (!steps_.empty() && timeoutMs != 0) {
            auto step = std::move(steps_.front());
            steps_.pop_front();
            step();
            pump(out);
            return;  // a step ran; let the loop take another turn
        }
#endif
        int wait = -1;
        const Uint64 now = SDL_GetTicks64();
        if (timeoutMs >= 0) {
            const Uint64 spent = now - start;
            if (spent >= static_cast<Uint64>(timeoutMs)) return;
            wait = timeoutMs - static_cast<int>(spent);
        }
        // A held pad direction: until its next repeat.
        if (const int repeat = pads_->untilRepeat(now); repeat >= 0 && (wait < 0 || repeat < wait))
            wait = repeat;
        fds.assign({{connection_, POLLIN, 0}, {wakeFd, POLLIN, 0}});
        const bool padsWake = pads_->watch(fds);
        // Where the connection is unknown, on Wayland while a key is held
        // (SDL makes its repeats when pumped), and while a pad that cannot
        // wake the wait is open, in short slices.
        if ((connection_ < 0 || (wayland_ && keyHeld_) || !padsWake) && (wait < 0 || wait > 10))
            wait = 10;
#ifdef PHONETK_TEST_BUILD
        ++sleeps_;
#endif
        const int ready = poll(fds.data(), fds.size(), wait);
        if (ready < 0 && errno == EINTR) {
            pump(out);
            return;  // a signal: the loop looks at its wake descriptor
        }
        if (ready > 0) pads_->drain(fds, 2);
    }
}

bool SdlScreen::phonePixel(double x, double y, bool clamp, QPoint& out) const {
    if (placed_.width() <= 0 || placed_.height() <= 0) return false;
    int px = static_cast<int>(std::floor((x - placed_.x()) * size_.width() / placed_.width()));
    int py = static_cast<int>(std::floor((y - placed_.y()) * size_.height() / placed_.height()));
    const bool inside = px >= 0 && py >= 0 && px < size_.width() && py < size_.height();
    if (!inside && !clamp) return false;
    px = std::clamp(px, 0, size_.width() - 1);
    py = std::clamp(py, 0, size_.height() - 1);
    out = QPoint(px, py);
    return true;
}

void SdlScreen::translateFinger(const void* sdlEvent, std::vector<InputEvent>& out) {
    const SDL_TouchFingerEvent& f = static_cast<const SDL_Event*>(sdlEvent)->tfinger;
    // Made up by SDL from the mouse, which is read as itself.
    if (f.touchId == SDL_MOUSE_TOUCHID) return;
    const bool ours = fingerDown_ && f.touchId == fingerTouch_ && f.fingerId == fingerId_;
    // Normalised to the window: 0 to 1 across it.
    const double x = static_cast<double>(f.x) * windowSize_.width();
    const double y = static_cast<double>(f.y) * windowSize_.height();
    QPoint p;
    switch (f.type) {
        case SDL_FINGERDOWN:
            if (fingerDown_ || !phonePixel(x, y, false, p)) return;
            fingerDown_ = true;
            fingerTouch_ = f.touchId;
            fingerId_ = f.fingerId;
            fingerAt_ = p;
            out.push_back(InputEvent::touch(InputEvent::MousePress, p));
            return;
        case SDL_FINGERMOTION:
            if (!ours || !phonePixel(x, y, true, p) || p == fingerAt_) return;
            fingerAt_ = p;
            out.push_back(InputEvent::touch(InputEvent::MouseMove, p));
            return;
        case SDL_FINGERUP:
            if (!ours) return;
            fingerDown_ = false;
            if (!phonePixel(x, y, true, p)) p = fingerAt_;
            out.push_back(InputEvent::touch(InputEvent::MouseRelease, p));
            return;
        default:
            return;
    }
}

void SdlScreen::translate(const void* sdlEvent, std::vector<InputEvent>& out) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    if (pads_->translate(e, out)) return;
    switch (e.type) {
        case SDL_QUIT: {
            // A compositor that went away looks like a closed window to SDL.
            if (Result<> up = canvas_->connected(); !up)
                failed(up.failure());
            else
                out.push_back(InputEvent::of(InputEvent::Close));
            break;
        }
        case SDL_WINDOWEVENT:
            // uncovered or made another size: everything from the last frame
            if (shown_ && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                repaint();
            // Given the keyboard again, SDL starts its text input again
            // whenever its text events are on; without a field that takes
            // text, it is withdrawn at once (both go out together).
            if (wayland_ && !textInput_ && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                applyTextInput();
            // Pads do not count meanwhile: a held direction stops repeating.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !fullScreen()) pads_->letGo(out);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            keyHeld_ = e.type == SDL_KEYDOWN;
            if (e.type == SDL_KEYDOWN) pads_->otherInput();
            // Keys that type text arrive as SDL_TEXTINPUT; here only the others.
            const int key = specialKey(e.key.keysym.sym);
            if (!key) break;
            InputEvent ie = e.type == SDL_KEYDOWN
                                ? InputEvent::keyPress(key, QString(), e.key.repeat != 0)
                                : InputEvent::keyRelease(key);
            ie.modifiers = modifiers(e.key.keysym.mod);
            out.push_back(ie);
            break;
        }
        case SDL_TEXTINPUT: {
            pads_->otherInput();
            const QString text = QString::fromUtf8(e.text.text);
            for (int i = 0; i < text.length(); ++i) {
                const QString ch = text.mid(i, 1);
                const int key = KeyNames::keyForCharacter(ch.at(0));
                out.push_back(InputEvent::keyPress(key, ch));
                out.push_back(InputEvent::keyRelease(key));
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Made up by SDL from a finger, which is read as itself.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            QPoint p;
            if (!phonePixel(e.button.x, e.button.y, false, p)) break;
            pads_->otherInput();
            const int button = e.button.button == SDL_BUTTON_LEFT    ? Qt::LeftButton
                               : e.button.button == SDL_BUTTON_RIGHT ? Qt::RightButton
                                                                     : Qt::MidButton;
            out.push_back(InputEvent::mouse(
                e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MousePress : InputEvent::MouseRelease,
                p, button));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            pads_->otherInput();
            translateFinger(&e, out);
            break;
        default:
            break;
    }
}

}  // namespace phonetk
