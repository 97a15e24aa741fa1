/*
 * Adds to QApplication two signals, a full-screen setting read per program, and a window title
 * taken from the main widget. The constructor finds the settings file beside the program's path
 * and passes its switch to the screen; showMainWidget() sets the title before the widget is shown.
 */
#include "ZApplication.h"

#include <dirent.h>
#include <strings.h>

#include <cstdlib>
#include <string>

#include "Screen.h"
#include "ZConfig.h"
#include "ZMainWidget.h"

const QMetaObject* ZApplication::staticMetaObject() {
    static const QMetaObject meta(
        "ZApplication", QApplication::staticMetaObject(), {},
        {QMetaObject::signal(signalRaiseSignal), QMetaObject::signal(askReturnToIdleSignal)});
    return &meta;
}

ZApplication::ZApplication(int& argc, char** argv, QApplication::Type type)
    : QApplication(argc, argv, type) {
    // QWS_FULLSCREEN, when set, was the screen's to read.
    const char* variable = std::getenv("QWS_FULLSCREEN");
    if (!screen() || (variable && *variable) || argc < 1 || !argv || !argv[0]) return;
    const QString file = settingsFile(QString::fromUtf8(argv[0]));
    if (file.isEmpty()) return;
    const QString value = ZConfig(file, false).readEntry("SCREEN", "FULLSCREEN");
    bool on = false;
    // The screen is touched only when readSwitch() returns true; otherwise its mode stays as it
    // was.
    if (phonetk::Screen::readSwitch(value.stripWhiteSpace(), on)) screen()->setFullScreen(on);
}

QString ZApplication::settingsFile(const QString& program) {
    const std::string path = program.utf8();
    const size_t slash = path.rfind('/');
    // "/opt/app/Viewer" gives "/opt/app/" and "Viewer.cfg"; the kept slash lets dir + found join
    // directly. Without a slash, "." is searched and the bare file name returned.
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string wanted = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".cfg";
    DIR* d = opendir(dir.c_str());
    if (!d) return QString();
    std::string found;
    while (const dirent* entry = readdir(d)) {
        // Case is ignored, so "viewer.CFG" matches as well. Without an exact match the last one
        // listed wins, and readdir() promises no order.
        if (strcasecmp(entry->d_name, wanted.c_str()) != 0) continue;
        // Copied because the entry may not survive the next readdir() or closedir().
        found = entry->d_name;
        if (found == wanted) break;  // the exact name before any other spelling
    }
    closedir(d);
    if (found.empty()) return QString();
    return QString::fromUtf8((slash == std::string::npos ? found : dir + found).c_str());
}

void ZApplication::showMainWidget(QWidget* w) {
    // A null w still reaches setMainWidget(); the title and show() are then skipped.
    setMainWidget(w);
    // The desktop names the program's window after its main window.
    if (auto* main = dynamic_cast<ZMainWidget*>(w); main && screen())
        screen()->setTitle(main->getMainWidgetTitle());
    if (w) w->show();
}

void ZApplication::signalRaise() { emitSignal(signalRaiseSignal); }

void ZApplication::askReturnToIdle(int reason) { emitSignal(askReturnToIdleSignal, reason); }
