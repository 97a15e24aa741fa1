#pragma once

#include "QApplication.h"

// The phone application object.
class ZApplication : public QApplication {
    Q_OBJECT
public:
    ZApplication(int& argc, char** argv, QApplication::Type type = GuiClient);

    // Makes w the main window and shows it.
    void showMainWidget(QWidget* w);

    // Signals: "signalRaise()" when the application is brought to the front,
    // "askReturnToIdle(int)" when the system asks it to go back to idle.
    void signalRaise();
    void askReturnToIdle(int reason);
};
