/*
 * Carries a widget's new and previous sizes as copies, so the event outlives the arguments it was
 * built from.
 */
#pragma once

#include "QEvent.h"
#include "QSize.h"

class QResizeEvent : public QEvent {
public:
    QResizeEvent(const QSize& size, const QSize& oldSize)
        : QEvent(Resize), size_(size), old_(oldSize) {}
    const QSize& size() const { return size_; }
    const QSize& oldSize() const { return old_; }

private:
    QSize size_;
    QSize old_;
};
