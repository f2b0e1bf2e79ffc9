#pragma once

// Small widgets the window is built from: the summary tile, the busy indicator and the one-line
// label that elides.

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

class QLabel;
class QTimer;

// One summary tile: a field's name over its count, on a teal rounded rectangle. A checkable
// button: a click, or Space on the focused tile, asks to show only that field's rows, and a tile
// that is on is drawn fuller and outlined. Its accessible name carries the count ("GPS, 3 files"),
// so a screen reader that follows the focused tile hears each new count as a name change.
class SummaryTile : public QAbstractButton {
    Q_OBJECT

public:
    SummaryTile(const QString& name, QWidget* parent = nullptr);
    void setCountText(const QString& text);
    QString countText() const;
    void setOn(bool on) { setChecked(on); }
    bool isOn() const { return isChecked(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void checkStateSet() override;

private:
    QString name_;
    QLabel* count_;
};

// The comparison's lines, or the problems, one per line: a label whose text is all of them, in
// which one line at a time can be chosen with the mouse or the arrow keys. The chosen line is
// highlighted; Ctrl+C copies it.
class LineList : public QLabel {
    Q_OBJECT

public:
    explicit LineList(QWidget* parent = nullptr);
    // Replaces the lines; the chosen line is kept when the text stays the same.
    void setLines(const QStringList& lines);
    int current() const { return current_; }
    void setCurrent(int line);
    QRect lineRect(int line) const;
    // Measured from the lines once per list, not by laying out the whole text as a label
    // would on every layout pass: a comparison may have tens of thousands.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user chose a line, by mouse or keyboard.
    void chosen(int line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void choose(int line);
    void measure();
    QStringList lines_;
    QSize measured_;
    int current_ = -1;
};

// Says a short message to a screen reader without showing it: the end of a run, a chosen
// comparison line. An empty, zero-sized widget whose accessible name is the message, with the
// alert event that screen readers speak.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* parent = nullptr);
    void announce(const QString& message);

signals:
    // Each message as it is sent to the accessibility bridge, for those who follow it.
    void announced(const QString& message);
};

// Draws a clear focus ring on buttons and check boxes, whichever style the desktop uses: some
// draw none on flat buttons and only a faint one elsewhere.
class FocusRingStyle;
// Gives `widget` and every button and check box inside it the focus ring.
void showFocusClearly(QWidget* widget);
// Draws the ring inside `rect`, as the tiles and the line list do for themselves.
void drawFocusRing(QPainter& painter, const QWidget* widget, const QRect& rect);

// Exposes the window as a frame and the announcer as an alert to screen readers.
void installAccessibility();

// A small spinning indicator without a value, the desktop's "working" sign.
class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int step_ = 0;
};

// One line of text that never makes its window wider: text longer than the space is drawn with an
// ellipsis in the middle, and the tooltip then shows all of it. The label's text stays the whole
// text, so a screen reader reads every word.
class ElidingLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    // Use instead of QLabel::setText, which is not virtual: the tooltip follows the text.
    void setLine(const QString& text);
    bool elided() const;
    QSize minimumSizeHint() const override;
    // The direction the text is written in, from its first letter: a path or an English
    // sentence reads left to right also in a window laid out right to left, an Arabic status
    // right to left. Where the line stands follows the window's direction.
    Qt::LayoutDirection textDirection() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();
};

// The application's icon, drawn rather than loaded so that no image plugin is needed.
QIcon applicationIcon();

// A thin horizontal rule.
QWidget* divider(QWidget* parent = nullptr);

// Draws its cells left to right whatever the window's direction: item IDs and digests are read
// from the left, also in a window laid out right to left. The text itself stays as it is.
class LeftToRightDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The results table. Its own class so that screen readers get its own accessible interface:
// Qt's gives every cell a "Toggle" action, which a read-only cell has no use for; here the cells
// carry their text and selection, and the line is selected as the table's own keys select it.
class ResultsTable : public QTableView {
    Q_OBJECT

public:
    using QTableView::QTableView;
};
