#include "Widgets.h"

#include "TextStyles.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

SummaryTile::SummaryTile(const QString& name, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    const int inset = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    layout->setContentsMargins(inset, inset, inset, inset);

    auto* title = new QLabel(name, this);
    title->setFont(TextStyle::headline());
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("count"));
    count_->setFont(TextStyle::tileCount());
    layout->addWidget(title, 0, Qt::AlignLeft);
    layout->addWidget(count_, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(name);
}

void SummaryTile::setCountText(const QString& text) {
    count_->setText(text);
    setAccessibleDescription(text);
}

QString SummaryTile::countText() const {
    return count_->text();
}

void SummaryTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, TextStyle::tileFill());
}

namespace {
constexpr int spokes = 12;
constexpr int indicatorSide = 16;
constexpr int frameMilliseconds = 80;
} // namespace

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
        colour.setAlphaF(static_cast<float>(1.0 - 0.07 * age));
        QPen pen(colour, radius / 4.5, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / spokes);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.restore();
    }
}

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidingLabel::setLine(const QString& text) {
    setText(text);
    updateToolTip();
}

bool ElidingLabel::elided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

// As tall as one line, and as narrow as the layout likes: the width is what the window leaves.
QSize ElidingLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    // In the middle: a message starts with what failed and ends with why, and a long file name
    // between the two is the part a reader can best spare.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    const auto align = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&painter, area, static_cast<int>(align.toInt()), palette(), isEnabled(),
                          shown, foregroundRole());
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidingLabel::updateToolTip() {
    setToolTip(elided() ? text() : QString());
}

QWidget* divider(QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

QIcon applicationIcon() {
    QIcon icon;
    for (const int side : {16, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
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
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
