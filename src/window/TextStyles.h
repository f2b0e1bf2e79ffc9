#pragma once

// The named text styles of the window, mapped to Qt fonts in this one place. Sizes follow the
// desktop's own font: "body" is the application font and the other styles keep the proportions
// of a desktop type ramp around it, so the window scales with the user's font settings.

#include <QColor>
#include <QFont>

class QWidget;

namespace TextStyle {

QFont largeTitle(); // window title, bold
QFont title3();     // results heading, bold
QFont headline();   // tile names, side panel heading
QFont body();
QFont callout(); // status line
QFont caption(); // note, detail lines, changes
QFont monospaced(QFont font);
// The tile count: a fixed 24 px, medium weight, in the rounded face where the desktop has one.
QFont tileCount();

// Dimmed text for subtitles, the note and the status line.
void makeSecondary(QWidget* widget);

// The tiles' fill: teal at 9 % opacity.
QColor tileFill();

} // namespace TextStyle
