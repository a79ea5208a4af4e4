#pragma once
// Colour by signal in the window: the choice of signal (the C key, the arena's menu, the
// inspector's list) and of range, the colouring that follows the frame loop's steps, and the
// painting of the fills and the legend over the arena's picture, a step of its own after the
// picture is copied, so that the picture itself stays as it is drawn.

#include <QObject>
#include <QPoint>
#include <QRect>

#include "control/frame_loop.h"
#include "model/step_observers.h"
#include "view/arena_view.h"
#include "view/signal_colouring.h"

class QPainter;
class QWidget;

namespace vandro {

class ColourByControl : public QObject {
    Q_OBJECT

  public:
    /// Colours the persons of `table`, whose last step's signals are in `stepSignals`, as
    /// `view` shows them on `canvas`; follows `loop`'s steps (as one of its observers, which
    /// must outlive it) and scene resets.
    ColourByControl(const PersonTable& table, const LastStepSignals& stepSignals,
                    const ArenaView& view, FrameLoop& loop, QWidget& canvas,
                    QObject* parent = nullptr);

    ColourSignal Signal() const { return colouring_.Signal(); }
    ColourRange Range() const { return colouring_.Range(); }
    const SignalColouring& Colouring() const { return colouring_; }

    void SetSignal(ColourSignal signal);
    void SetRange(ColourRange range);
    /// The C key: the next signal, none after the last.
    void Cycle() { SetSignal(NextColourSignal(Signal())); }

    /// Paints the fills and the legend over the picture; the canvas calls it after copying
    /// the picture.
    void Paint(QPainter& painter) const;
    /// Where the legend lies on the canvas.
    QRect LegendArea() const;

    /// The arena's menu at `globalPos`: every signal, then the two ranges.
    void ShowMenu(QPoint globalPos);

    /// The fills and the legend are painted again: the frame shown changed without a step.
    void RepaintAll();

  signals:
    /// The signal or the range changed.
    void changed();

  private:
    void RepaintFillsAndLegend();

    const ArenaView& view_;
    QWidget& canvas_;
    SignalColouring colouring_;
};

}  // namespace vandro
