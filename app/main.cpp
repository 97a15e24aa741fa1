#include "QApplication.h"
#include "ZApplication.h"
#include "zgui.h"

ZApplication* app = nullptr;

int main(int argc, char** argv) {
    app = new ZApplication(argc, argv, QApplication::GuiClient);
    ZGui* gui = new ZGui(nullptr, nullptr, 0);
    const int result = app->exec();
    if (gui) delete gui;
    if (app) delete app;
    app = nullptr;
    return result;
}
