#pragma once

#include <functional>

#include "ChildProgram.h"
#include "QString.h"
#include "QStringList.h"
#include "Result.h"

// One run of the converter, ./ffmpeg in the working directory, with an
// argument vector and Trivane's status channel; no window of its own.
//
// run() waits for the converter while the event loop stays alive (see
// phonetk::ChildProgram) and reports its progress as numbers as the
// converter sends them. Code that runs during the wait may cancel() it: the
// converter is stopped as a quit stops it (SIGTERM, then SIGKILL after the
// grace period), but the program goes on. How the run ended is run()'s
// result: a Failure says why in words for the user, from the converter's
// last "error" line or else from how it ended.
class Conversion {
public:
    // The converter's last progress line and the time the run has taken.
    struct Progress {
        long long doneMs = 0;
        long long totalMs = 0;  // 0: not known
        long long elapsedMs = 0;
    };
    // How a run that did not fail ended: the converter finished its work;
    // it was cancelled with cancel(); or it was stopped because the loop was
    // told to quit (or the loop was told to quit just as it ended). Only a
    // Finished run has made its output.
    enum class End { Finished, Cancelled, Stopped };

    // arguments: everything after the program's name.
    explicit Conversion(const QStringList& arguments);

    // Called for each progress line, on this thread, while run() waits.
    void onProgress(std::function<void(const Progress&)> callback);
    // Tells the converter that the user agreed to replace an existing output
    // (the replace permission in its environment); without it an inherited
    // permission is removed, so only the user's answer gives it.
    void allowReplacing(bool allowed);
    // The converter's standard output and error go nowhere: for a screen
    // drawn in the terminal, which the converter must not write over. (Its
    // standard input always reads nothing: it never asks on the terminal.)
    void keepOffTheTerminal(bool off) { converter_.setNullOutput(off); }
    // How long a stopped converter may take before SIGKILL (default 3 s).
    void setGracePeriod(int ms) { converter_.setGracePeriod(ms); }

    phonetk::Result<End> run();

    // Stops the running converter without quitting; run() then returns
    // Cancelled once the converter is gone. Nothing happens when no run is
    // waiting.
    void cancel();

private:
    void statusLine(const QString& line);

    phonetk::ChildProgram converter_;
    std::function<void(const Progress&)> onProgress_;
    QString lastError_;
    long long startedMs_ = 0;
    bool cancelled_ = false;
};
