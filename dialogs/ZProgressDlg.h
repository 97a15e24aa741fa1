#pragma once

#include "QString.h"
#include "ZKbMainWidget.h"

class QLabel;
class ZProgressBar;

// The phone screen while a conversion runs, over the main window: the
// format, the output file's name, a bar with the percentage done, the time
// spent and an estimate of the time left, and the right soft key "Cancel".
//
// The window only shows what it is told (setPosition(), setElapsed()); it
// keeps no clock of its own. "Cancel" (the right soft key, or Escape) marks
// the window as cancelled and emits "cancelled()"; what that stops is up to
// whoever listens.
class ZProgressDlg : public ZKbMainWidget {
    Q_OBJECT
public:
    // format: the format's name ("MP4"); outputPath: the output file as kept
    // (its bytes; shown as path rows show them, losing folders in the middle
    // when too long).
    ZProgressDlg(const QString& format, const QString& outputPath);
    ~ZProgressDlg() override;

    // The converter has reached doneMs of totalMs of the input (totalMs 0 or
    // less: the length is not known).
    void setPosition(long doneMs, long totalMs);
    // Time spent since the conversion started.
    void setElapsed(long elapsedMs);

    bool isCancelled() const { return cancelled_; }

    // The texts as shown.
    QString formatText() const;
    QString outputText() const;
    QString percentText() const;
    QString spentText() const;
    QString leftText() const;

    // A duration as a clock shows it: "0:07", "12:30", "1:02:03" (whole
    // seconds, rounded down); "--" for a negative one (not known).
    static QString clockText(long ms);
    // The time still to go when elapsedMs of wall time brought the converter
    // to doneMs of totalMs, going on at the same pace; whole seconds, rounded
    // up. -1 while there is no estimate: the length is unknown, nothing is
    // done yet, or less than a second has passed.
    static long timeLeftMs(long elapsedMs, long doneMs, long totalMs);

public:  // slots
    // Marks the window cancelled and emits "cancelled()" (once).
    void cancel();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void showTimes();
    void elideOutput();

    QString output_;
    long done_ = 0;
    long total_ = 0;
    long elapsed_ = 0;
    bool cancelled_ = false;

    QLabel* format_ = nullptr;
    QLabel* outputName_ = nullptr;
    ZProgressBar* bar_ = nullptr;
    QLabel* spent_ = nullptr;
    QLabel* left_ = nullptr;
};
