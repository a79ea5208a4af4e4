#pragma once
// The legend of colour by signal: in the column left of the arena, the signal, its unit, the
// map's levels as a bar with the range's ends and middle beside it, and what the range is.

#include <QRect>
#include <QSize>
#include <QString>

#include "view/signal_colouring.h"

class QFontMetrics;
class QPainter;

namespace vandro {

/// The highest pixel the legend takes in the window: below the button column's last button.
inline constexpr int kLegendTopInWindow = 432;

struct LegendLayout {
    QRect area;  ///< all of the legend: painted over whatever lies there
    QRect bar;   ///< the levels, the highest at the top, each the same number of rows
};

/// The legend's place in a client area of `clientSize` for text of `metrics`: at the bottom of
/// the 80-pixel column, no higher than `top`, its bar 8, 4, 2 or 1 rows a level, the most that
/// fits. Where it fits nowhere from `top` down, from 8 pixels down; an empty area where it
/// does not fit at all.
LegendLayout LayOutLegend(QSize clientSize, int top, const QFontMetrics& metrics);

/// A value as the legend shows it: whole numbers from 100 on, and two significant digits below
/// (0.25, 2.5, 15), degrees with their sign.
QString LegendValueText(double value, const ColourSignalInfo& info);

/// The words under the bar: "fixed", "run so far" or, for an angle, "one turn".
QString LegendRangeText(const SignalColouring& colouring);

/// Paints the legend of `colouring` into `layout` when colouring is on.
void PaintColourLegend(QPainter& painter, const LegendLayout& layout,
                       const SignalColouring& colouring);

}  // namespace vandro
