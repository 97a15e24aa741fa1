#pragma once

#include "QString.h"
#include "QWidget.h"

// A horizontal bar that fills from the left as work gets done, with the
// percentage in its middle ("42%").
//
// The work is totalSteps() steps, progress() of them done. With no total
// (0, the default) the bar is an empty track without a percentage: how much
// is done cannot be told. Progress is kept between 0 and the total.
class ZProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ZProgressBar(QWidget* parent, const char* name = nullptr, WFlags f = 0);

    int totalSteps() const { return total_; }
    // A negative total counts as none.
    void setTotalSteps(int total);
    int progress() const { return progress_; }
    void setProgress(int progress);
    // Both at once, with one repaint.
    void setProgress(int progress, int total);
    // Nothing done, no total.
    void reset();

    // Whole percent done, rounded down (so 100 only when all is done); -1
    // without a total.
    int percentage() const;
    // The text in the bar: "42%", empty without a total.
    QString progressString() const;

    // Wide enough for "100%", as tall as a list row.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int total_ = 0;
    int progress_ = 0;
};
