/*
 * Applies a program's settings file to the phone screen at start-up, and offers the calls that
 * show the main window and emit the application's two signals. The constructor finds the file
 * through settingsFile(), reads it with ZConfig and hands the results to the screen, so these
 * settings are in place before showMainWidget() runs. Nothing read from the file is kept in the
 * object.
 */
#include "ZApplication.h"

#include <dirent.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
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

namespace {

// One line on standard error for a setting that means nothing.
void ignored(const QString& file, const char* group, const char* key, const QString& value,
             const char* meaning) {
    std::fprintf(stderr, "%s: %s: [%s] %s = %s is not %s: ignored\n", program_invocation_short_name,
                 file.utf8().c_str(), group, key, value.utf8().c_str(), meaning);
}

}  // namespace

ZApplication::ZApplication(int& argc, char** argv, QApplication::Type type)
    : QApplication(argc, argv, type) {
    // The settings go to the screen, so without one there is nothing to do; past this point
    // screen() is used unchecked.
    if (!screen() || argc < 1 || !argv || !argv[0]) return;
    const QString file = settingsFile(QString::fromUtf8(argv[0]));
    if (file.isEmpty()) return;
    ZConfig config(file, false);
    // QWS_FULLSCREEN, when set, was the screen's to read.
    const char* variable = std::getenv("QWS_FULLSCREEN");
    // A variable that is set but empty counts as unset, so the file's entry then applies.
    if (!variable || !*variable) {
        const QString value = config.readEntry("SCREEN", "FULLSCREEN").stripWhiteSpace();
        bool on = false;
        if (phonetk::Screen::readSwitch(value, on)) screen()->setFullScreen(on);
    }
    phonetk::Screen::PadSettings pad;
    if (const QString confirm = config.readEntry("PAD", "CONFIRM").stripWhiteSpace();
        !confirm.isEmpty() && !phonetk::Screen::readPadConfirm(confirm, pad.confirm))
        ignored(file, "PAD", "CONFIRM", confirm, "south or east");
    if (const QString names = config.readEntry("PAD", "BUTTON_NAMES").stripWhiteSpace();
        !names.isEmpty() && !phonetk::Screen::readPadNames(names, pad.names))
        ignored(file, "PAD", "BUTTON_NAMES", names, "auto, yes or no");
    // Runs even when the file has no PAD entries; the screen then gets the defaults of
    // PadSettings.
    screen()->setPadSettings(pad);
}

QString ZApplication::settingsFile(const QString& program) {
    const std::string path = program.utf8();
    const size_t slash = path.rfind('/');
    // The slash stays in dir so that the found name can be appended: "./trivane" gives "./" and
    // "trivane.cfg", and a file "Trivane.cfg" comes back as "./Trivane.cfg". Without a slash, "."
    // only serves opendir() and the bare name is returned.
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string wanted = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".cfg";
    DIR* d = opendir(dir.c_str());
    if (!d) return QString();
    std::string found;
    while (const dirent* entry = readdir(d)) {
        if (strcasecmp(entry->d_name, wanted.c_str()) != 0) continue;
        // With several inexact spellings and no exact one, the last that readdir() delivers wins.
        found = entry->d_name;
        if (found == wanted) break;  // the exact name before any other spelling
    }
    closedir(d);
    if (found.empty()) return QString();
    return QString::fromUtf8((slash == std::string::npos ? found : dir + found).c_str());
}

void ZApplication::showMainWidget(QWidget* w) {
    setMainWidget(w);
    // The desktop names the program's window after its main window.
    if (auto* main = dynamic_cast<ZMainWidget*>(w); main && screen())
        screen()->setTitle(main->getMainWidgetTitle());
    if (w) w->show();
}

void ZApplication::signalRaise() { emitSignal(signalRaiseSignal); }

void ZApplication::askReturnToIdle(int reason) { emitSignal(askReturnToIdleSignal, reason); }
