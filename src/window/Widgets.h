#pragma once

// Small widgets the window is built from: the summary tile, the busy indicator and the one-line
// label that elides.

#include <QIcon>
#include <QLabel>
#include <QWidget>

class QLabel;
class QTimer;

// One summary tile: a field's name over its count, on a teal rounded rectangle.
class SummaryTile : public QWidget {
    Q_OBJECT

public:
    SummaryTile(const QString& name, QWidget* parent = nullptr);
    void setCountText(const QString& text);
    QString countText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* count_;
};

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
