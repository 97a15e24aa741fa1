/*
 * Shows the progress of a conversion from figures pushed in by the caller. setPosition() and
 * setElapsed() store bounded values and both end in showTimes(), which derives the bar, the time
 * spent and the estimate from them. The output path is kept whole in output_ and shortened again
 * for each new width, while cancel() only sets a flag and emits a signal.
 */
#include "ZProgressDlg.h"

#include <algorithm>
#include <cmath>

#include "QHBoxLayout.h"
#include "QLabel.h"
#include "QVBoxLayout.h"
#include "ZListBoxItem.h"
#include "ZProgressBar.h"
#include "ZSoftKey.h"
#include "ZStyle.h"

namespace {

constexpr QSignal<"cancelled()"> cancelledSignal;

constexpr int Margin = 8;
constexpr int Spacing = 6;
// The bar counts in thousandths, so it fills smoothly on a short clip too.
constexpr int BarSteps = 1000;

// A row of a caption on the left and its value on the right.
QLabel* addRow(QWidget* parent, QVBoxLayout* column, const char* caption) {
    // Made without a parent; addLayout() below hands it to the column. The caption has the
    // stretch, which pushes the value to the right edge.
    QHBoxLayout* row = new QHBoxLayout(-1, nullptr);
    row->addWidget(new QLabel(caption, parent, nullptr, 0), 1, 0);
    QLabel* value = new QLabel(QString(), parent, nullptr, 0);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value, 0, 0);
    column->addLayout(row, 0);
    return value;
}

}  // namespace

const QMetaObject* ZProgressDlg::staticMetaObject() {
    static const QMetaObject meta(
        "ZProgressDlg", ZKbMainWidget::staticMetaObject(),
        {QMetaObject::slot<"cancel()">(&ZProgressDlg::cancel, QMetaData::Public)},
        {QMetaObject::signal(cancelledSignal)});
    return &meta;
}

ZProgressDlg::ZProgressDlg(const QString& format, const QString& outputPath)
    : ZKbMainWidget(ZHeader::MAINDISPLAY_HEADER, nullptr, "ZProgressDlg", WType_TopLevel),
      output_(outputPath) {
    setMainWidgetTitle("Converting");
    // The whole phone screen, over the main window.
    setGeometry(QRect(QPoint(0, 0), ZStyle::screenSize()));

    QWidget* content = new QWidget(this, nullptr, 0);
    content->setBackgroundColor(style().color(ZStyle::Window));
    QVBoxLayout* column = new QVBoxLayout(content, Margin, Spacing, nullptr);
    format_ = addRow(content, column, "Format");
    format_->setText(format);
    outputName_ = new QLabel(QString(), content, nullptr, 0);
    column->addWidget(outputName_, 0, 0);
    bar_ = new ZProgressBar(content);
    column->addWidget(bar_, 0, 0);
    spent_ = addRow(content, column, "Time spent");
    left_ = addRow(content, column, "Time left");
    column->addStretch(1);
    setContentWidget(content);

    ZSoftKey* keys = new ZSoftKey(QString(), this, this);
    keys->setText(ZSoftKey::RIGHT, "Cancel", ZSoftKey::PRIORITY_LOW);
    keys->setClickedSlot(ZSoftKey::RIGHT, this, SLOT(cancel()));
    setSoftKey(keys);

    // setGeometry() above ran before the label existed, so the name gets its first text here.
    elideOutput();
    showTimes();
}

ZProgressDlg::~ZProgressDlg() {}

void ZProgressDlg::setPosition(long doneMs, long totalMs) {
    total_ = std::max(0L, totalMs);
    // With a known total the position is held within 0 and that total. With none, only negative
    // values are cut: -5 gives the bounds 0 and 0, hence 0.
    done_ = std::clamp(doneMs, 0L, total_ > 0 ? total_ : std::max(0L, doneMs));
    showTimes();
}

void ZProgressDlg::setElapsed(long elapsedMs) {
    elapsed_ = std::max(0L, elapsedMs);
    showTimes();
}

void ZProgressDlg::showTimes() {
    // Multiplies before dividing to keep the fraction: 30000 of 120000 ms gives 250 steps. The
    // product is long long because 3000000 ms times 1000 would overflow a 32-bit long.
    if (total_ > 0)
        bar_->setProgress(static_cast<int>(static_cast<long long>(done_) * BarSteps / total_),
                          BarSteps);
    else
        bar_->reset();
    const QString spent = clockText(elapsed_);
    // Labels are set only when their text changes, so several updates within one second leave them
    // alone.
    if (spent_->text() != spent) spent_->setText(spent);
    const QString left = clockText(timeLeftMs(elapsed_, done_, total_));
    if (left_->text() != left) left_->setText(left);
}

void ZProgressDlg::elideOutput() {
    if (!outputName_) return;  // resized while being built
    // Starts from the full path, not the label's text, so folders dropped at a narrow width can
    // return at a wider one. The width passed is at least 1, even when the window is narrower than
    // its two margins.
    const QString shown =
        ZListBoxItem::elided(outputName_->font(), output_.bytesToText(),
                             std::max(1, width() - 2 * Margin), ZListBoxItem::ElidePath);
    if (outputName_->text() != shown) outputName_->setText(shown);
}

void ZProgressDlg::resizeEvent(QResizeEvent* e) {
    ZKbMainWidget::resizeEvent(e);
    elideOutput();
}

void ZProgressDlg::cancel() {
    if (cancelled_) return;
    // Set before emitting, so a listener already sees isCancelled() as true and a nested cancel()
    // does nothing.
    cancelled_ = true;
    emitSignal(cancelledSignal);
}

QString ZProgressDlg::formatText() const { return format_->text(); }
QString ZProgressDlg::outputText() const { return outputName_->text(); }
QString ZProgressDlg::percentText() const { return bar_->progressString(); }
QString ZProgressDlg::spentText() const { return spent_->text(); }
QString ZProgressDlg::leftText() const { return left_->text(); }

QString ZProgressDlg::clockText(long ms) {
    if (ms < 0) return "--";
    const long seconds = ms / 1000;
    // 3723000 ms is 3723 seconds: 1 hour, 62 % 60 = 2 minutes and 3 seconds, shown as "1:02:03".
    const long h = seconds / 3600;
    const long m = seconds / 60 % 60;
    const long s = seconds % 60;
    const auto twoDigits = [](long n) {
        return (n < 10 ? QString("0") : QString("")) + QString::number(n);
    };
    if (h > 0) return QString::number(h) + ":" + twoDigits(m) + ":" + twoDigits(s);
    return QString::number(m) + ":" + twoDigits(s);
}

long ZProgressDlg::timeLeftMs(long elapsedMs, long doneMs, long totalMs) {
    // Tested before completion, so even finished input gives -1 during the first second;
    // clockText() turns that into "--".
    if (totalMs <= 0 || doneMs <= 0 || elapsedMs < 1000) return -1;
    if (doneMs >= totalMs) return 0;
    // Scales the time spent by the input left over the input done. After 10000 ms at 70000 of
    // 120000, that is 10000 * 50000 / 70000, about 7143 ms, rounded up to 8000. Rounding up keeps
    // the estimate above zero while any input remains.
    const long double left =
        static_cast<long double>(elapsedMs) * (totalMs - doneMs) / static_cast<long double>(doneMs);
    return static_cast<long>(std::ceil(left / 1000.0L)) * 1000;
}
