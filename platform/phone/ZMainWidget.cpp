/*
 * Divides a top-level window into three stacked bands and keeps two child widgets fitted to the
 * middle and bottom ones. The band rectangles are worked out on demand from the window's size and
 * the style's metrics, so none can go stale. placeChildren() applies them when a child is set or
 * the window is resized, and painting uses the same rectangles, so bars and children line up.
 */
#include "ZMainWidget.h"

#include "QPaintEvent.h"
#include "QPainter.h"
#include "ZSoftKey.h"
#include "ZStyle.h"

const QMetaObject* ZMainWidget::staticMetaObject() {
    static const QMetaObject meta("ZMainWidget", QWidget::staticMetaObject());
    return &meta;
}

ZMainWidget::ZMainWidget(ZHeader::HEADER_TYPE header, QWidget* parent, const char* name, WFlags f)
    : QWidget(parent, name, f | WType_TopLevel), header_(header) {
    setBackgroundColor(style().color(ZStyle::Window));
}

void ZMainWidget::setMainWidgetTitle(const QString& title) {
    title_ = title;
    update(headerRect());
}

QRect ZMainWidget::headerRect() const {
    return QRect(0, 0, width(),
                 header_ == ZHeader::NONE ? 0 : style().pixelMetric(ZStyle::PM_HeaderHeight));
}

QRect ZMainWidget::softKeyRect() const {
    const int h = style().pixelMetric(ZStyle::PM_SoftKeyBarHeight);
    return QRect(0, height() - h, width(), h);
}

QRect ZMainWidget::contentRect() const {
    const int top = headerRect().height();
    // The middle band is what the other two leave: with a height of 320, a header of 26 and a key
    // bar of 24, it starts at 26 and is 296 - 26 = 270 high.
    return QRect(0, top, width(), softKeyRect().top() - top);
}

void ZMainWidget::setContentWidget(QWidget* w) {
    content_ = w;
    if (w && w->parentWidget() != this) w->reparent(this, QPoint(0, 0));
    placeChildren();
    if (w) w->show();
}

void ZMainWidget::setCSTWidget(QWidget* w) {
    cst_ = w;
    // Geometry is relative to the parent, so a widget from elsewhere must become a child before it
    // is placed.
    if (w && w->parentWidget() != this) w->reparent(this, QPoint(0, 0));
    placeChildren();
    if (w) w->show();
}

void ZMainWidget::setSoftKey(ZSoftKey* softKey) { setCSTWidget(softKey); }

// Both pointers are QPointers, which turn null when their widget is deleted, so an area may be
// empty at any time.
void ZMainWidget::placeChildren() {
    if (content_) content_->setGeometry(contentRect());
    if (cst_) cst_->setGeometry(softKeyRect());
}

void ZMainWidget::resizeEvent(QResizeEvent*) { placeChildren(); }

void ZMainWidget::paintEvent(QPaintEvent* e) {
    QPainter& p = e->painter();
    const QRect head = headerRect();
    if (!head.isEmpty()) {
        ZStyle::paintBar(p, head, style().color(ZStyle::HeaderTop),
                         style().color(ZStyle::HeaderBottom));
        p.setFont(style().font(ZStyle::TitleFont));
        p.setPen(style().color(ZStyle::HeaderText));
        const int margin = style().pixelMetric(ZStyle::PM_HeaderTextMargin);
        p.drawText(head.adjusted(margin, 0, -margin, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::SingleLine, title_);
    }
    // The soft-key area is drawn empty; a soft-key bar placed there covers it.
    ZStyle::paintBar(p, softKeyRect(), style().color(ZStyle::BarTop),
                     style().color(ZStyle::BarBottom));
}
