#include "sdl/SdlScreen.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "KeyNames.h"
#include "QImage.h"
#include "Qt.h"

namespace {

int specialKey(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_LEFT: return Qt::Key_Left;
        case SDLK_RIGHT: return Qt::Key_Right;
        case SDLK_UP: return Qt::Key_Up;
        case SDLK_DOWN: return Qt::Key_Down;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_RETURN2: return Qt::Key_Return;
        case SDLK_F1: return Qt::Key_F1;
        case SDLK_F2: return Qt::Key_F2;
        case SDLK_BACKSPACE: return Qt::Key_Backspace;
        case SDLK_ESCAPE: return Qt::Key_Escape;
        case SDLK_DELETE: return Qt::Key_Delete;
        case SDLK_HOME: return Qt::Key_Home;
        case SDLK_END: return Qt::Key_End;
        case SDLK_TAB: return Qt::Key_Tab;
        case SDLK_PAGEUP: return Qt::Key_Prior;
        case SDLK_PAGEDOWN: return Qt::Key_Next;
        default: return 0;
    }
}

int modifiers(Uint16 mod) {
    int state = 0;
    if (mod & KMOD_SHIFT) state |= Qt::ShiftButton;
    if (mod & KMOD_CTRL) state |= Qt::ControlButton;
    if (mod & KMOD_ALT) state |= Qt::AltButton;
    return state;
}

bool readable(int fd) {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

}  // namespace

std::unique_ptr<SdlScreen> SdlScreen::open(const QSize& size, QString& error) {
    // A software window surface: the accelerated path costs ~90 MB of memory
    // for nothing a 240x320 screen needs.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGINT/SIGTERM belong to the application's event loop.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only a real desktop will do: SDL would otherwise fall back to an
    // invisible off-screen window and nobody would see a thing.
    if (!std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = QString("cannot open a window (") + QString::fromUtf8(SDL_GetError()) + ")";
        return nullptr;
    }
    int scale = 2;
    if (const char* s = std::getenv("QWS_SCALE")) scale = std::clamp(std::atoi(s), 1, 4);
    SDL_Window* window =
        SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         size.width() * scale, size.height() * scale, SDL_WINDOW_SHOWN);
    if (!window) {
        error = QString("cannot open a window (") + QString::fromUtf8(SDL_GetError()) + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_StartTextInput();
    return std::unique_ptr<SdlScreen>(new SdlScreen(window, size, scale));
}

SdlScreen::SdlScreen(SDL_Window* window, const QSize& size, int scale)
    : window_(window), size_(size), scale_(scale) {}

SdlScreen::~SdlScreen() {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

void SdlScreen::present(const QImage& frame, const QRect& dirty) {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<QRgb*>(frame.constScanLine(0)), frame.width(), frame.height(), 32,
        frame.width() * 4, SDL_PIXELFORMAT_XRGB8888);
    if (!source) return;
    const QRect r = dirty & QRect(0, 0, frame.width(), frame.height());
    SDL_Rect from{r.x(), r.y(), r.width(), r.height()};
    SDL_Rect to{r.x() * scale_, r.y() * scale_, r.width() * scale_, r.height() * scale_};
    if (scale_ == 1) SDL_BlitSurface(source, &from, target, &to);
    else SDL_BlitScaled(source, &from, target, &to);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurfaceRects(window_, &to, 1);
}

void SdlScreen::waitForInput(int timeoutMs, int wakeFd, std::vector<InputEvent>& out) {
    // SDL cannot watch our descriptor, so wait in short slices and look at it
    // in between; a signal also cuts a slice short.
    const Uint64 start = SDL_GetTicks64();
    const size_t before = out.size();
    for (;;) {
        int slice = 50;
        if (timeoutMs >= 0) {
            const Uint64 spent = SDL_GetTicks64() - start;
            if (spent >= static_cast<Uint64>(timeoutMs)) slice = 0;
            else slice = std::min<int>(slice, timeoutMs - static_cast<int>(spent));
        }
        SDL_Event e;
        if (slice > 0 ? SDL_WaitEventTimeout(&e, slice) : SDL_PollEvent(&e)) {
            translate(&e, out);
            while (SDL_PollEvent(&e)) translate(&e, out);
        }
        if (out.size() > before || readable(wakeFd) || slice == 0) return;
    }
}

void SdlScreen::translate(const void* sdlEvent, std::vector<InputEvent>& out) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_QUIT:
            out.push_back(InputEvent::of(InputEvent::Close));
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(window_);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Keys that type text arrive as SDL_TEXTINPUT; here only the others.
            const int key = specialKey(e.key.keysym.sym);
            if (!key) break;
            InputEvent ie = e.type == SDL_KEYDOWN ? InputEvent::keyPress(key, QString(), e.key.repeat != 0)
                                                  : InputEvent::keyRelease(key);
            ie.modifiers = modifiers(e.key.keysym.mod);
            out.push_back(ie);
            break;
        }
        case SDL_TEXTINPUT: {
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
            const QPoint p(e.button.x / scale_, e.button.y / scale_);
            const int button = e.button.button == SDL_BUTTON_LEFT    ? Qt::LeftButton
                               : e.button.button == SDL_BUTTON_RIGHT ? Qt::RightButton
                                                                     : Qt::MidButton;
            out.push_back(InputEvent::mouse(
                e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MousePress : InputEvent::MouseRelease, p, button));
            break;
        }
        default:
            break;
    }
}
