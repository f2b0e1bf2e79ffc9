#include "Widgets.h"

#include "TextStyles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

SummaryTile::SummaryTile(const QString& name, QWidget* parent)
    : QAbstractButton(parent), name_(name) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    const int inset = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    layout->setContentsMargins(inset, inset, inset, inset);

    auto* title = new QLabel(name, this);
    title->setFont(TextStyle::headline());
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("count"));
    count_->setFont(TextStyle::tileCount());
    // The labels are the tile's drawing; clicks and the screen reader's view belong to the tile.
    for (QLabel* part : {title, count_}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(part, 0, Qt::AlignLeft);
    }
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Show only the photos with %1; again to show all").arg(name));
}

// A button's own hints know nothing of the labels inside; the layout does.
QSize SummaryTile::sizeHint() const {
    return layout()->sizeHint();
}

QSize SummaryTile::minimumSizeHint() const {
    return layout()->minimumSize();
}

void SummaryTile::keyPressEvent(QKeyEvent* event) {
    // Space is the button's own key; Return and Enter turn a tile too, as on a push button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SummaryTile::setCountText(const QString& text) {
    if (text == count_->text()) {
        return;
    }
    count_->setText(text);
    setAccessibleName(name_ + QStringLiteral(", ") + text);
    // Qt 6.4 tells the bridge nothing of a new accessible name; a reader on the tile would keep
    // saying the old count.
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

void SummaryTile::checkStateSet() {
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QString SummaryTile::countText() const {
    return count_->text();
}

void SummaryTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    QColor fill = TextStyle::tileFill();
    if (isChecked()) {
        // On: three times as full, and outlined, so that it differs in more than colour.
        fill.setAlphaF(0.27f);
        painter.fillPath(shape, fill);
        QColor outline = fill;
        outline.setAlphaF(1.0f);
        painter.setPen(QPen(outline.darker(130), 2));
        painter.drawPath(shape);
    } else {
        painter.fillPath(shape, fill);
    }
    if (hasFocus()) {
        drawFocusRing(painter, this, rect().adjusted(3, 3, -3, -3));
    }
}

namespace {
constexpr int spokes = 12;
constexpr int indicatorSide = 16;
// One full turn takes 12 spokes times 80 ms, or 960 ms.
constexpr int frameMilliseconds = 80;
} // namespace

// The timer is only configured here; showEvent starts it and hideEvent stops it.
BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    timer_->setInterval(frameMilliseconds);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % spokes;
        update();
    });
    setFixedSize(indicatorSide, indicatorSide);
    setAccessibleName(tr("Working"));
}

QSize BusyIndicator::sizeHint() const {
    return {indicatorSide, indicatorSide};
}

// Only spin while visible: an idle window should not wake up every few milliseconds.
void BusyIndicator::showEvent(QShowEvent*) {
    timer_->start();
}
void BusyIndicator::hideEvent(QHideEvent*) {
    timer_->stop();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor base = palette().color(QPalette::WindowText);
    const double radius = std::min(width(), height()) / 2.0;
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade out.
        const int age = (step_ - i + spokes) % spokes;
        QColor colour = base;
        // Opacity runs from 1.0 at age 0 to 0.23 at age 11. At step 2, spoke 1 has age 1, while
        // spoke 3 has age (2 - 3 + 12) % 12 = 11; adding the spoke count keeps the remainder from
        // going negative.
        colour.setAlphaF(static_cast<float>(1.0 - 0.07 * age));
        QPen pen(colour, radius / 4.5, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // Saved and restored around each spoke so that the rotations don't add up: spoke i stands
        // at 30 * i degrees from the top.
        painter.save();
        painter.rotate(360.0 * i / spokes);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.restore();
    }
}

// Plain text keeps a name with angle brackets from being read as markup, and keeps the measured
// text the same as the drawn one.
ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

// The text must be set first, because the tooltip depends on its measured width.
void ElidingLabel::setLine(const QString& text) {
    setText(text);
    updateToolTip();
}

// Text exactly as wide as the space still counts as fitting.
bool ElidingLabel::elided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

// As tall as one line, and as narrow as the layout likes: the width is what the window leaves.
QSize ElidingLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

Qt::LayoutDirection ElidingLabel::textDirection() const {
    return text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setLayoutDirection(textDirection());
    const QRect area = contentsRect();
    // In the middle: a message starts with what failed and ends with why, and a long file name
    // between the two is the part a reader can best spare.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    // Absolute, so that the painter's direction, which is the text's, does not move it.
    const auto align = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&painter, area, static_cast<int>(align.toInt()), palette(), isEnabled(),
                          shown, foregroundRole());
}

// A new width can start or end the eliding without any change of text, so the tooltip is decided
// again.
void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidingLabel::updateToolTip() {
    setToolTip(elided() ? text() : QString());
}

void LeftToRightDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->direction = Qt::LeftToRight;
}

QWidget* divider(QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

// Shapes are laid out on a grid of 64 units and scaled to each size: at 16 pixels s is 0.25, and
// the 60-unit tile becomes 15 pixels wide. Pixmaps need a running GUI application, so call this
// only after it exists.
QIcon applicationIcon() {
    QIcon icon;
    for (const int side : {16, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        // A new pixmap's contents are undefined, so it is cleared before anything is drawn.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double s = side / 64.0;
        QPainterPath tile;
        tile.addRoundedRect(QRectF(2 * s, 2 * s, 60 * s, 60 * s), 14 * s, 14 * s);
        painter.fillPath(tile, QColor(32, 128, 144));
        // A lens with a check mark: the picture is looked at, and verified.
        painter.setPen(QPen(Qt::white, 5 * s));
        painter.drawEllipse(QPointF(32 * s, 32 * s), 17 * s, 17 * s);
        painter.setPen(QPen(Qt::white, 5 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF check[] = {{24 * s, 33 * s}, {30 * s, 39 * s}, {41 * s, 26 * s}};
        painter.drawPolyline(check, 3);
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

LineList::LineList(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    setMargin(4);
}

void LineList::setLines(const QStringList& lines) {
    if (lines == lines_) {
        return;
    }
    lines_ = lines;
    current_ = -1;
    setText(lines.join(QLatin1Char('\n')));
    measure();
    updateGeometry();
    update();
}

void LineList::measure() {
    // In the monospaced font of the lists the longest line is the widest; shaping every one of
    // them would cost the GUI thread more than drawing the few in view.
    const QFontMetrics metrics = fontMetrics();
    const auto longest =
        std::max_element(lines_.cbegin(), lines_.cend(),
                         [](const QString& a, const QString& b) { return a.size() < b.size(); });
    const int widest = longest != lines_.cend() ? metrics.horizontalAdvance(*longest) : 0;
    const int edge = 2 * margin() + 2 * frameWidth();
    measured_ = QSize(
        widest + edge,
        static_cast<int>(std::max<qsizetype>(1, lines_.size())) * metrics.lineSpacing() + edge);
}

QSize LineList::sizeHint() const {
    return measured_;
}

QSize LineList::minimumSizeHint() const {
    return measured_;
}

void LineList::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measure();
        updateGeometry();
    }
}

QRect LineList::lineRect(int line) const {
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int height = fontMetrics().lineSpacing();
    return {area.left(), area.top() + line * height, area.width(), height};
}

// Moves the mark without emitting chosen, for callers other than the user. The index is clamped:
// with 5 lines, 9 becomes 4 and -3 becomes 0. So -1 can't clear the mark while there are lines.
void LineList::setCurrent(int line) {
    current_ = lines_.isEmpty() ? -1 : std::clamp(line, 0, static_cast<int>(lines_.size()) - 1);
    update();
    // Inside a scrolling area, the chosen line is brought into view.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            const QRect shown = lineRect(current_);
            // The rectangle is in the list's coordinates, which the area reads as those of its
            // content widget. A margin of one line height around the centre also shows half a line
            // above and below.
            area->ensureVisible(shown.center().x(), shown.center().y(), 0, shown.height());
            break;
        }
    }
}

// The path for user input. It emits the clamped index, not the requested one: Down on the last of
// 5 lines asks for 5 and reports 4.
void LineList::choose(int line) {
    if (lines_.isEmpty()) {
        return;
    }
    setCurrent(line);
    emit chosen(current_);
}

void LineList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (current_ >= 0) {
        QColor mark = palette().color(QPalette::Highlight);
        mark.setAlphaF(hasFocus() ? 0.35f : 0.18f);
        painter.fillRect(lineRect(current_), mark);
    }
    painter.setPen(palette().color(foregroundRole()));
    // Only the lines in the part being drawn: the area scrolls over all of them.
    const int height = std::max(1, fontMetrics().lineSpacing());
    const int top = lineRect(0).top();
    const int first = std::max(0, (event->rect().top() - top) / height);
    const int last =
        std::min(static_cast<int>(lines_.size()) - 1, (event->rect().bottom() - top) / height);
    // At the window's leading edge, each line in the direction of its own first letter: the
    // comparison's lines read from the left also in a window laid out right to left.
    const auto align = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::AlignVCenter;
    for (int i = first; i <= last; ++i) {
        painter.setLayoutDirection(lines_[i].isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        painter.drawText(lineRect(i), static_cast<int>(align.toInt()), lines_[i]);
    }
    if (hasFocus()) {
        drawFocusRing(painter, this, rect());
    }
}

void LineList::mousePressEvent(QMouseEvent* event) {
    const int y = event->position().toPoint().y() - lineRect(0).top();
    const int line = y / std::max(1, fontMetrics().lineSpacing());
    // The sign is tested on y because integer division rounds towards zero: -3 / 18 is 0 and would
    // choose the first line from a click in the margin.
    if (y >= 0 && line < lines_.size()) {
        choose(line);
    }
    setFocus(Qt::MouseFocusReason);
}

void LineList::keyPressEvent(QKeyEvent* event) {
    // A page is one line less than fits the widget's height, so a line of context remains, and at
    // least one so that the keys always move.
    const int page = std::max(1, height() / std::max(1, fontMetrics().lineSpacing()) - 1);
    switch (event->key()) {
    case Qt::Key_Down:
        // With nothing chosen, current_ is -1 and Down lands on the first line.
        choose(current_ + 1);
        return;
    case Qt::Key_Up:
        choose(current_ < 0 ? 0 : current_ - 1);
        return;
    case Qt::Key_Home:
        choose(0);
        return;
    case Qt::Key_End:
        choose(static_cast<int>(lines_.size()) - 1);
        return;
    case Qt::Key_PageDown:
        choose(current_ + page);
        return;
    case Qt::Key_PageUp:
        choose(current_ - page);
        return;
    default:
        break;
    }
    if (event->matches(QKeySequence::Copy)) {
        // Copies the whole text when no line is chosen.
        QApplication::clipboard()->setText(current_ >= 0 ? lines_[current_] : text());
        return;
    }
    QLabel::keyPressEvent(event);
}

// The ring and the strength of the mark depend on focus, hence the repaint here and on focus loss.
void LineList::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    update();
}

void LineList::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    update();
}

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
}

// The name is set before the alert is sent, because a reader that gets the alert asks for the
// name.
void Announcer::announce(const QString& message) {
    setAccessibleName(message);
    QAccessibleEvent event(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    emit announced(message);
}

// The inset keeps the 2-pixel pen inside the rectangle, and the painter's state is restored for
// the caller.
void drawFocusRing(QPainter& painter, const QWidget* widget, const QRect& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(widget->palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 4, 4);
    painter.restore();
}

class FocusRingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // The base style draws first so that the ring ends up on top.
        QProxyStyle::drawControl(element, option, painter, widget);
        const bool ringed = element == CE_PushButton || element == CE_CheckBox;
        if (ringed && widget != nullptr && (option->state & State_HasFocus)) {
            drawFocusRing(*painter, widget, option->rect);
        }
    }
};

// Covers the buttons that exist at the time of the call; later ones need another call.
// QWidget::setStyle takes no ownership, so the style is parented to the widget, which deletes it.
void showFocusClearly(QWidget* widget) {
    auto* style = new FocusRingStyle();
    style->setParent(widget);
    for (auto* button : widget->findChildren<QAbstractButton*>()) {
        button->setStyle(style);
    }
}

namespace {

// A tile is a button that is on or off to a screen reader: role Button with a checkable, checked
// state (Qt's own interface for a checkable button that is no push button says "check box"),
// named with its count, and pressed or toggled by its actions as by a click.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(SummaryTile* tile) : QAccessibleWidget(tile, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = static_cast<SummaryTile*>(widget())->isOn();
        return s;
    }
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    void doAction(const QString& action) override {
        if (action == toggleAction() || action == pressAction()) {
            static_cast<SummaryTile*>(widget())->click();
        }
    }
};

// One cell of the results table, one of its column headers (row -1), or of the hidden row
// headers (column -1) that Qt's view still counts: text, place and selection, and no action.
// Made and cached by the table's interface below.
class ResultsCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    ResultsCell(ResultsTable* view, int row, int column)
        : view_(view), row_(row), column_(column) {}

    bool isValid() const override {
        return view_ && view_->model() != nullptr && column_ < view_->model()->columnCount() &&
               row_ < view_->model()->rowCount();
    }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name || column_ < 0) {
            return {};
        }
        if (row_ < 0) {
            return view_->model()->headerData(column_, Qt::Horizontal).toString();
        }
        const QModelIndex index = view_->model()->index(row_, column_);
        const QVariant spoken = index.data(Qt::AccessibleTextRole);
        return spoken.isValid() ? spoken.toString() : index.data().toString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid() || column_ < 0) {
            return {};
        }
        if (row_ < 0) {
            QHeaderView* header = view_->horizontalHeader();
            const QRect section(header->sectionViewportPosition(column_), 0,
                                header->sectionSize(column_), header->height());
            return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
        }
        const QRect cell = view_->visualRect(view_->model()->index(row_, column_));
        return QRect(view_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override {
        return row_ < 0      ? QAccessible::ColumnHeader
               : column_ < 0 ? QAccessible::RowHeader
                             : QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        if (row_ >= 0 && column_ >= 0) {
            s.selectable = true;
            s.selected = isSelected();
            s.focusable = true;
            s.focused = view_->hasFocus() && view_->currentIndex().row() == row_ &&
                        view_->currentIndex().column() == column_;
            s.invisible = !view_->viewport()->rect().intersects(
                view_->visualRect(view_->model()->index(row_, column_)));
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override {
        return row_ >= 0 && column_ >= 0 && isValid() &&
               view_->selectionModel()->isSelected(view_->model()->index(row_, column_));
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<ResultsTable> view_;
    int row_;
    int column_;
};

// The results table to a screen reader: its lines and columns under the header row, each line
// led by its (hidden) row header, numbered as Qt's own table view numbers them in the focus and
// selection events it sends, so that those point at the cells here.
class ResultsAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ResultsAccessible(ResultsTable* view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~ResultsAccessible() override { forgetCells(); }

    ResultsTable* view() const { return static_cast<ResultsTable*>(widget()); }
    int columns() const { return view()->model() ? view()->model()->columnCount() : 0; }
    int rows() const { return view()->model() ? view()->model()->rowCount() : 0; }

    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this)
                                                : QAccessibleWidget::interface_cast(t);
    }
    int childCount() const override { return (rows() + 1) * (columns() + 1); }
    QAccessibleInterface* child(int index) const override {
        const int stride = columns() + 1;
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        return cell(index / stride - 1, index % stride - 1);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Qt's interface asks for a cell interface only of a mutable one.
        auto* cellFace = child != nullptr
                             ? const_cast<QAccessibleInterface*>(child)->tableCellInterface()
                             : nullptr;
        if (cellFace == nullptr) {
            return -1;
        }
        return (cellFace->rowIndex() + 1) * (columns() + 1) + cellFace->columnIndex() + 1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(at);
        return index.isValid() ? cell(index.row(), index.column()) : nullptr;
    }

    QAccessibleInterface* cellAt(int row, int column) const override {
        return row >= 0 && row < rows() && column >= 0 && column < columns() ? cell(row, column)
                                                                             : nullptr;
    }
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QString columnDescription(int column) const override {
        return view()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return columns(); }
    int rowCount() const override { return rows(); }
    int selectedCellCount() const override {
        return static_cast<int>(view()->selectionModel()->selectedIndexes().size());
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override {
        return static_cast<int>(view()->selectionModel()->selectedRows().size());
    }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : view()->selectionModel()->selectedIndexes()) {
            cells << cell(index.row(), index.column());
        }
        return cells;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        QList<int> lines;
        for (const QModelIndex& index : view()->selectionModel()->selectedRows()) {
            lines << index.row();
        }
        return lines;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override {
        return view()->selectionModel()->isRowSelected(row, {});
    }
    // A line is selected as a click selects it; the table holds one at a time.
    bool selectRow(int row) override {
        if (row < 0 || row >= rows()) {
            return false;
        }
        // Not QTableView::selectRow, which in a right-to-left table looks for the line's first
        // cell one pixel past the viewport's edge, finds none and selects nothing.
        view()->setCurrentIndex(view()->model()->index(row, 0));
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override {
        if (!isRowSelected(row)) {
            return false;
        }
        view()->clearSelection();
        return true;
    }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

private:
    QAccessibleInterface* cell(int row, int column) const {
        const int key = (row + 1) * (columns() + 1) + column + 1;
        if (const auto found = cells_.constFind(key); found != cells_.constEnd()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*found)) {
                return known;
            }
        }
        auto* made = new ResultsCell(view(), row, column);
        cells_.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    void forgetCells() {
        for (const QAccessible::Id id : std::as_const(cells_)) {
            QAccessible::deleteAccessibleInterface(id);
        }
        cells_.clear();
    }

    mutable QHash<int, QAccessible::Id> cells_;
};

QList<QAccessibleInterface*> ResultsCell::columnHeaderCells() const {
    QAccessibleInterface* face = table();
    if (face == nullptr || face->tableInterface() == nullptr || row_ < 0 || column_ < 0) {
        return {};
    }
    return {face->child(column_ + 1)};
}

QAccessibleInterface* corvaleAccessible(const QString& className, QObject* object) {
    if (!object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("ResultsTable")) {
        return new ResultsAccessible(static_cast<ResultsTable*>(widget));
    }
    if (className == QLatin1String("SummaryTile")) {
        return new TileAccessible(static_cast<SummaryTile*>(widget));
    }
    // A plain top-level widget is a "filler" to the desktop's accessibility bus; the window is
    // a frame, which is what screen readers look for to name the application's window.
    if (className == QLatin1String("CorvaleWindow")) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    if (className == QLatin1String("Announcer")) {
        return new QAccessibleWidget(widget, QAccessible::AlertMessage);
    }
    return nullptr;
}

} // namespace

// The static initialiser runs once, however often this is called. Qt keeps an interface once it
// has made one, so install the factory before the widgets are first queried.
void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&corvaleAccessible);
        return true;
    }();
    (void)installed;
}
