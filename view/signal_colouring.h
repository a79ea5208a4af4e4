#pragma once
// Colour by signal: which signal fills the persons' circles, over which range, and the fills
// themselves, painted over the arena's picture and never into it, so that the picture stays as
// it is drawn without colouring and the outlines keep their colours.

#include <QColor>
#include <QRegion>
#include <array>
#include <optional>

#include "model/person_table.h"
#include "model/steer_step.h"
#include "model/step_observers.h"
#include "view/arena_view.h"
#include "view/colour_signals.h"

class QPainter;

namespace vandro {

/// What the map spans.
enum class ColourRange {
    Fixed,     ///< the signal's own range (ColourSignalInfo), the same in every run
    RunSoFar,  ///< the lowest to the highest value of the run so far, of every Active person
};

/// A range of values in the signal's unit, high above low.
struct ColourSpan {
    double low;
    double high;
};

/// The signal chosen, the range mode, and the range each signal's values have taken since the
/// run began, which it follows as the step's observer: every person's value is taken once it
/// has moved. The speed of a person is read from the last step's signals it is given.
class SignalColouring : public StepObserver {
  public:
    SignalColouring(const PersonTable& table, const LastStepSignals& stepSignals);

    void SetSignal(ColourSignal signal) { signal_ = signal; }
    ColourSignal Signal() const { return signal_; }
    /// False while the signal is None: nothing is painted then.
    bool On() const { return signal_ != ColourSignal::None; }
    void SetRange(ColourRange range) { range_ = range; }
    ColourRange Range() const { return range_; }

    /// Forgets the run's ranges: the scene was set up afresh.
    void Restart();

    /// The span the map has now. The run's range until it has values is the fixed one; a range
    /// of a single value is widened by 1 either way. An angle of the cyclic map always spans
    /// one turn.
    ColourSpan Span() const;

    /// The fill of person i: none while colouring is off, for a person that is not Active and
    /// for one whose value is not known or not a number (its circle stays white inside).
    std::optional<QColor> FillOf(int i) const;

    void BeforeMove(int /*i*/) override {}
    void AfterMove(int i) override;

  private:
    struct Seen {
        double low;
        double high;
    };

    const PersonTable& table_;
    const LastStepSignals& signals_;
    ColourSignal signal_ = ColourSignal::None;
    ColourRange range_ = ColourRange::Fixed;
    std::array<std::optional<Seen>, kColourSignalCount> seen_{};
};

/// Paints the fill of every Active person whose circle `view` shows, over its picture.
void PaintSignalFills(QPainter& painter, const ArenaView& view, const SignalColouring& colouring);

/// The pixels PaintSignalFills may paint: the insides of the circles `view` shows, in whole
/// tiles of the changed picture (DirtyTiles), to be painted again when the colouring changes.
QRegion SignalFillRegion(const ArenaView& view);

}  // namespace vandro
