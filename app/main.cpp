#include "QApplication.h"
#include "QEventLoop.h"
#include "ZApplication.h"
#include "zgui.h"

ZApplication* app = nullptr;

int main(int argc, char** argv) {
    app = new ZApplication(argc, argv, QApplication::GuiClient);
    ZGui* gui = new ZGui(nullptr, nullptr, 0);
    // Told to end while the set-up ran: the window is not entered at all.
    const int result = QEventLoop::quitRequested() ? 0 : app->exec();
    if (gui) delete gui;
    if (app) delete app;
    app = nullptr;
    return result;
}
