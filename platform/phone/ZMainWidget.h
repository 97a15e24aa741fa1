#pragma once

#include "QPointer.h"
#include "QString.h"
#include "QWidget.h"
#include "ZHeader.h"

class ZSoftKey;

// A phone application window: a title bar across the top, the content area
// in the middle, and the soft-key area along the bottom. The content widget
// and the soft-key bar are placed in their areas and follow the window's size.
class ZMainWidget : public QWidget {
    Q_OBJECT
public:
    ZMainWidget(ZHeader::HEADER_TYPE header, QWidget* parent = nullptr, const char* name = nullptr,
                WFlags f = 0);

    void setMainWidgetTitle(const QString& title);
    QString getMainWidgetTitle() const { return title_; }
    ZHeader::HEADER_TYPE headerType() const { return header_; }

    void setContentWidget(QWidget* w);
    QWidget* getContentWidget() const { return content_; }
    // The soft-key bar (or any widget) shown in the bottom area.
    void setCSTWidget(QWidget* w);
    // The same for a soft-key bar.
    void setSoftKey(ZSoftKey* softKey);
    QWidget* getCSTWidget() const { return cst_; }

    // The three areas, in window coordinates.
    QRect headerRect() const;
    QRect contentRect() const;
    QRect softKeyRect() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void placeChildren();

    ZHeader::HEADER_TYPE header_;
    QString title_;
    QPointer<QWidget> content_;
    QPointer<QWidget> cst_;
};
