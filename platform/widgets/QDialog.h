#pragma once

#include <memory>
#include <vector>

#include "QWidget.h"

// A dialog: a window of its own that is run modally with exec() and finished
// with done(), accept() or reject().
//
// The dialog is always a top-level window, also when it has a parent (the
// parent owns it and deletes it with itself). Shown without a geometry of its
// own it takes its sizeHint() (or a default size) and is centred on the
// screen; subclasses that know better set their geometry before showing.
//
// exec() shows the dialog and runs a nested event loop until the dialog is
// finished; it returns the result. A loop that ends for any other reason
// (the application quits, the dialog is deleted) gives Rejected. Dialogs may
// be run on top of each other; finishing one that is not the innermost marks
// it finished, and its exec() returns as soon as the dialogs above it have.
//
// Escape rejects the dialog; every other key is left to the parent class.
class QDialog : public QWidget {
    Q_OBJECT
public:
    enum DialogCode { Rejected = 0, Accepted = 1 };

    QDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
            WFlags f = 0);
    ~QDialog() override;

    // Shows the dialog and waits in a nested loop until done() is called.
    int exec();
    // The value last given to done() (or setResult()).
    int result() const { return result_; }
    void setResult(int r) { result_ = r; }
    // True while exec() is running for this dialog.
    bool isRunning() const { return running_; }

    void show() override;

    // Slots: "done(int)", "accept()", "reject()" (protected, as in the
    // classic toolkit; reachable through connect()).
    // Hides the dialog, stores r and lets exec() return r. A dialog that is
    // the application's main widget also quits the application.
    virtual void done(int r);
    // done(Accepted) and done(Rejected), through done() so overrides see them.
    virtual void accept();
    virtual void reject();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Run;
    static std::vector<Run>& runs();
    static void finishPendingRuns();

    int result_ = Rejected;
    bool running_ = false;
    // Set by done() while exec() runs; tells exec() its loop ended for it.
    bool finished_ = false;
    int loopLevel_ = 0;  // the level of the loop exec() runs, while it runs
};
