#pragma once

#include "QRect.h"
#include "QSize.h"
#include "QSizePolicy.h"

class QWidget;
class QLayout;

// Something a layout arranges: a widget, a spacer or a nested layout.
class QLayoutItem {
public:
    // The extent of an item that may grow without limit.
    static constexpr int MaxSize = 32767;

    explicit QLayoutItem(int alignment = 0) : align_(alignment) {}
    virtual ~QLayoutItem() = default;

    virtual QSize sizeHint() const = 0;
    virtual QSize minimumSize() const = 0;
    virtual QSize maximumSize() const = 0;
    virtual QSizePolicy::ExpandData expanding() const = 0;
    virtual void setGeometry(const QRect& r) = 0;
    virtual QRect geometry() const = 0;
    virtual bool isEmpty() const = 0;
    virtual QWidget* widget() { return nullptr; }
    virtual QLayout* layout() { return nullptr; }

    // Items whose height depends on the width they get (wrapped text) say
    // so here; heightForWidth() is then the height they need at width w.
    virtual bool hasHeightForWidth() const { return false; }
    virtual int heightForWidth(int /*w*/) const { return -1; }

    int alignment() const { return align_; }
    void setAlignment(int a) { align_ = a; }

private:
    int align_;
};
