#include "TextStyles.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>
#include <algorithm>

namespace TextStyle {
namespace {

// Proportions of a desktop type ramp whose body text is 13 units: large title 26, title 3 15,
// headline 13 semibold, callout 12, caption 10.
constexpr double bodyUnits = 13.0;

QFont scaled(double units, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    const double base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    font.setPointSizeF(std::max(7.0, base * units / bodyUnits));
    font.setWeight(weight);
    return font;
}

} // namespace

QFont largeTitle() {
    return scaled(26, QFont::Bold);
}
QFont title3() {
    return scaled(15, QFont::Bold);
}
QFont headline() {
    return scaled(13, QFont::DemiBold);
}
QFont body() {
    return scaled(13);
}
QFont callout() {
    return scaled(12);
}
QFont caption() {
    return scaled(10.5);
}

QFont monospaced(QFont font) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(font.pointSizeF());
    fixed.setWeight(font.weight());
    return fixed;
}

QFont tileCount() {
    QFont font = QApplication::font();
    // Prefer a rounded sans face when one is installed; the plain UI face otherwise.
    font.setFamilies({QStringLiteral("Nunito"), QStringLiteral("Varela Round"),
                      QStringLiteral("Comfortaa"), font.family()});
    font.setPixelSize(24);
    font.setWeight(QFont::Medium);
    return font;
}

void makeSecondary(QWidget* widget) {
    QPalette palette = widget->palette();
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

QColor tileFill() {
    QColor teal(48, 176, 199);
    teal.setAlphaF(0.09f);
    return teal;
}

} // namespace TextStyle
