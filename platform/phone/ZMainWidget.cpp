#include "ZMainWidget.h"

#include "QPainter.h"
#include "ZSoftKey.h"
#include "ZStyle.h"

const QMetaObject* ZMainWidget::staticMetaObject() {
    static const QMetaObject meta("ZMainWidget", QWidget::staticMetaObject());
    return &meta;
}

ZMainWidget::ZMainWidget(ZHeader::HEADER_TYPE header, QWidget* parent, const char* name, WFlags f)
    : QWidget(parent, name, f | WType_TopLevel), header_(header) {
    setBackgroundColor(ZStyle::windowBackground());
}

void ZMainWidget::setMainWidgetTitle(const QString& title) {
    title_ = title;
    update(headerRect());
}

QRect ZMainWidget::headerRect() const {
    return header_ == ZHeader::NONE ? QRect(0, 0, width(), 0) : QRect(0, 0, width(), HeaderHeight);
}

QRect ZMainWidget::softKeyRect() const {
    return QRect(0, height() - SoftKeyHeight, width(), SoftKeyHeight);
}

QRect ZMainWidget::contentRect() const {
    const int top = headerRect().height();
    return QRect(0, top, width(), height() - top - SoftKeyHeight);
}

void ZMainWidget::setContentWidget(QWidget* w) {
    content_ = w;
    if (w && w->parentWidget() != this) w->reparent(this, QPoint(0, 0));
    placeChildren();
    if (w) w->show();
}

void ZMainWidget::setCSTWidget(QWidget* w) {
    cst_ = w;
    if (w && w->parentWidget() != this) w->reparent(this, QPoint(0, 0));
    placeChildren();
    if (w) w->show();
}

void ZMainWidget::setSoftKey(ZSoftKey* softKey) { setCSTWidget(softKey); }

void ZMainWidget::placeChildren() {
    if (content_) content_->setGeometry(contentRect());
    if (cst_) cst_->setGeometry(softKeyRect());
}

void ZMainWidget::resizeEvent(QResizeEvent*) { placeChildren(); }

void ZMainWidget::paintEvent(QPaintEvent*) {
    QPainter& p = painter();
    const QRect head = headerRect();
    if (!head.isEmpty()) {
        ZStyle::paintBar(p, head, ZStyle::headerTop(), ZStyle::headerBottom());
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(ZStyle::headerText());
        p.drawText(head.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::SingleLine,
                   title_);
    }
    // The soft-key area is drawn empty; a soft-key bar placed there covers it.
    ZStyle::paintBar(p, softKeyRect(), ZStyle::barTop(), ZStyle::barBottom());
}
