/*
 * Keeps a step count and a total and paints their ratio as a filled strip with a percentage over
 * it. The one-argument setters and reset() go through the two-argument setProgress(), which holds
 * 0 <= progress_ <= total_ and asks for a repaint only on a change. Painting and percentage() rely
 * on that range.
 */
#include "ZProgressBar.h"

#include <algorithm>

#include "QFontMetrics.h"
#include "QPaintEvent.h"
#include "QPainter.h"
#include "ZStyle.h"

const QMetaObject* ZProgressBar::staticMetaObject() {
    static const QMetaObject meta("ZProgressBar", QWidget::staticMetaObject());
    return &meta;
}

ZProgressBar::ZProgressBar(QWidget* parent, const char* name, WFlags f) : QWidget(parent, name, f) {
    setFocusPolicy(Qt::NoFocus);
}

// A smaller total cuts the progress for good: 80 of 100 with a new total of 50 becomes 50 of 50,
// and raising the total again does not bring the 80 back.
void ZProgressBar::setTotalSteps(int total) { setProgress(progress_, total); }

// Without a total the progress is clamped to 0, so set the total first or both together.
void ZProgressBar::setProgress(int progress) { setProgress(progress, total_); }

void ZProgressBar::setProgress(int progress, int total) {
    total = std::max(0, total);
    // The total is made non-negative first because std::clamp needs a low bound that is not above
    // the high one.
    progress = std::clamp(progress, 0, total);
    if (total == total_ && progress == progress_) return;
    total_ = total;
    progress_ = progress;
    update();
}

void ZProgressBar::reset() { setProgress(0, 0); }

int ZProgressBar::percentage() const {
    if (total_ == 0) return -1;
    // Widened before multiplying, since progress_ * 100 would overflow a 32-bit int above about 21
    // million steps. 2 of 3 gives 200 / 3 = 66.
    return static_cast<int>(static_cast<long long>(progress_) * 100 / total_);
}

QString ZProgressBar::progressString() const {
    const int percent = percentage();
    if (percent < 0) return QString("");
    return QString::number(percent) + "%";
}

QSize ZProgressBar::sizeHint() const {
    const QFontMetrics fm(font());
    const ZStyle& s = style();
    return QSize(fm.width("100%") + 2 * s.pixelMetric(ZStyle::PM_ProgressTextMargin),
                 std::max(s.pixelMetric(ZStyle::PM_ProgressBarHeight), fm.height() + 4));
}

void ZProgressBar::paintEvent(QPaintEvent* e) {
    QPainter& p = e->painter();
    const QRect all = rect();
    const QRect inside = all.adjusted(1, 1, -1, -1);
    p.fillRect(inside, style().color(ZStyle::Window));
    p.fillRect(inside, style().color(ZStyle::ScrollTrack));
    if (total_ > 0 && progress_ > 0) {
        const int filled =
            static_cast<int>(static_cast<long long>(inside.width()) * progress_ / total_);
        p.fillRect(QRect(inside.x(), inside.y(), filled, inside.height()),
                   style().color(ZStyle::Highlight));
    }
    p.setPen(style().color(ZStyle::Frame));
    p.drawRect(all);
    p.setPen(style().color(ZStyle::HighlightText));
    p.setFont(font());
    p.drawText(all, Qt::AlignCenter | Qt::SingleLine, progressString());
}
