#pragma once

#include "QColor.h"
#include "QFont.h"
#include "QObject.h"
#include "QRect.h"
#include "QSizePolicy.h"
#include "Qt.h"

class QEvent;
class QFocusEvent;
class QKeyEvent;
class QLayout;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QResizeEvent;
class QScrollEvent;
class ZStyle;

// A rectangle on the screen that paints itself and takes input.
//
// A widget without a parent, or made with WType_TopLevel, is a window of its
// own; the application keeps the windows in a stack and the topmost shown one
// takes the input. Children sit inside their parent, in its coordinates, and
// are painted over it. A child is visible when its parent is, unless hidden.
//
// Key events go to the focus widget of the active window; a widget that
// ignores one (the default keyPressEvent does) passes it to its parent, up to
// the window. Mouse presses go to the deepest visible child under the pointer
// and travel up the same way; so do taps on a touch screen, as a press and a
// release from QMouseEvent::FromTouch. A drag on a touch screen starts with a
// QScrollEvent to the widget under the finger, which travels up until a
// widget that scrolls accepts it (the default scrollEvent ignores it).
//
// update() only marks an area; the application paints everything marked once
// per turn of the event loop, bottom window first, parents before children.
class QWidget : public QObject {
    Q_OBJECT
public:
    explicit QWidget(QWidget* parent = nullptr, const char* name = nullptr, WFlags f = 0);
    ~QWidget() override;

    bool isWidgetType() const override { return true; }
    QWidget* parentWidget() const { return parentWidget_; }
    bool isTopLevel() const { return flags_ & WType_TopLevel; }
    bool isModal() const { return flags_ & WType_Modal; }
    bool isPopup() const { return flags_ & WType_Popup; }
    WFlags getWFlags() const { return flags_; }
    QWidget* topLevelWidget() const;
    // Moves the widget under another parent, at the given position, hidden
    // state kept.
    void reparent(QWidget* parent, const QPoint& pos);

    // Geometry, relative to the parent (to the screen for windows).
    QRect geometry() const { return geom_; }
    QRect rect() const { return QRect(0, 0, geom_.width(), geom_.height()); }
    QPoint pos() const { return geom_.topLeft(); }
    QSize size() const { return geom_.size(); }
    int x() const { return geom_.x(); }
    int y() const { return geom_.y(); }
    int width() const { return geom_.width(); }
    int height() const { return geom_.height(); }
    void setGeometry(const QRect& r);
    void setGeometry(int x, int y, int w, int h) { setGeometry(QRect(x, y, w, h)); }
    void move(int x, int y) { setGeometry(QRect(x, y, width(), height())); }
    void move(const QPoint& p) { move(p.x(), p.y()); }
    void resize(int w, int h) { setGeometry(QRect(x(), y(), w, h)); }
    void resize(const QSize& s) { resize(s.width(), s.height()); }
    QPoint mapToGlobal(const QPoint& p) const;
    QPoint mapFromGlobal(const QPoint& p) const;
    // This widget's area in screen coordinates.
    QRect globalRect() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

    // Sizes for layouts.
    virtual QSize sizeHint() const;
    virtual QSize minimumSizeHint() const;
    QSizePolicy sizePolicy() const { return policy_; }
    virtual void setSizePolicy(QSizePolicy policy);
    QSize minimumSize() const { return minSize_; }
    QSize maximumSize() const { return maxSize_; }
    void setMinimumSize(const QSize& s);
    void setMaximumSize(const QSize& s);
    void setFixedWidth(int w);
    void setFixedHeight(int h);

    // Visibility.
    virtual void show();
    virtual void hide();
    bool isVisible() const;
    bool isHidden() const { return hidden_; }
    // Hides the window (or widget); true when it is hidden afterwards.
    bool close();
    void raise();

    // Focus: each window remembers which of its widgets has it.
    void setFocus();
    void clearFocus();
    bool hasFocus() const;
    QWidget* focusWidget() const;
    Qt::FocusPolicy focusPolicy() const { return focusPolicy_; }
    void setFocusPolicy(Qt::FocusPolicy p) { focusPolicy_ = p; }
    bool isFocusEnabled() const { return focusPolicy_ != Qt::NoFocus; }
    // Moves the focus to the next (or previous) widget of this window that
    // takes focus, in the order the widgets were made, wrapping around.
    // False when no other widget can take it.
    bool focusNextPrevChild(bool next);
    // A widget that takes typed text (an edit field). While such a widget
    // has the focus of the active window, the application has its screen
    // run the text input (Screen::setTextInput: the on-screen keyboard of a
    // Wayland compositor). Off by default.
    bool takesText() const { return takesText_; }
    void setTakesText(bool on) { takesText_ = on; }

    // Painting.
    void update();
    void update(const QRect& r);
    void repaint() { update(); }
    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const { return background_; }
    bool hasBackground() const { return hasBackground_; }
    // A window starts with the style's general font; a child with its
    // parent's font.
    const QFont& font() const { return font_; }
    void setFont(const QFont& f);
    // The sizes, colours and fonts to draw with: the application's style,
    // or the default style when there is no application.
    const ZStyle& style() const;

    // Layout: the layout that manages this widget's area, if any.
    QLayout* layout() const { return layout_; }
    void setLayout(QLayout* layout);
    // Lays the children out again through the layout, if there is one.
    void relayout();

    bool event(QEvent* e) override;

    // Paints this widget into painter, which is set up in the widget's
    // coordinates and clipped to its area (the application calls this).
    void paintInto(QPainter& painter, const QRect& dirtyLocal);

protected:
    // Draws the widget with the event's painter().
    virtual void paintEvent(QPaintEvent*) {}
    virtual void keyPressEvent(QKeyEvent* e);
    virtual void keyReleaseEvent(QKeyEvent* e);
    virtual void mousePressEvent(QMouseEvent* e);
    virtual void mouseReleaseEvent(QMouseEvent* e);
    // A drag on a touch screen (see QScrollEvent); accept ScrollStarted to
    // get the rest of the drag.
    virtual void scrollEvent(QScrollEvent* e);
    virtual void focusInEvent(QEvent*) {}
    virtual void focusOutEvent(QEvent*) {}
    virtual void resizeEvent(QResizeEvent*) {}
    virtual void showEvent(QEvent*) {}
    virtual void hideEvent(QEvent*) {}

private:
    friend class QApplication;
    void setFocusTo(QWidget* w);
    void forgetFocus(QWidget* w);

    QWidget* parentWidget_;
    WFlags flags_;
    QRect geom_;
    QSize minSize_{0, 0};
    QSize maxSize_{32767, 32767};
    QSizePolicy policy_;
    bool hidden_;
    QWidget* focus_ = nullptr;  // for windows: the widget with focus
    Qt::FocusPolicy focusPolicy_ = Qt::NoFocus;
    bool takesText_ = false;
    QColor background_;
    bool hasBackground_ = false;
    QFont font_;
    QLayout* layout_ = nullptr;
};

Q_DECLARE_METATYPE_NAME(QWidget)
