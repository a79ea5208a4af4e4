#include "view/signal_colouring.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "view/dirty_tiles.h"

namespace vandro {

SignalColouring::SignalColouring(const PersonTable& table, const LastStepSignals& stepSignals)
    : table_(table), signals_(stepSignals) {}

void SignalColouring::Restart() { seen_.fill(std::nullopt); }

ColourSpan SignalColouring::Span() const {
    const ColourSignalInfo& info = InfoOf(signal_);
    const ColourSpan fixed{info.low, info.high};
    if (range_ == ColourRange::Fixed || info.map == ColourMapKind::Cyclic) return fixed;
    const std::optional<Seen>& seen = seen_[static_cast<std::size_t>(signal_)];
    if (!seen) return fixed;
    if (seen->high > seen->low) return {seen->low, seen->high};
    return {seen->low - 1.0, seen->high + 1.0};
}

std::optional<QColor> SignalColouring::FillOf(int i) const {
    if (!On() || !IsPersonIndex(table_, i) || table_[i].Activity != Activity::Active)
        return std::nullopt;
    const std::optional<double> value = SignalValue(signal_, table_[i], signals_.Of(i));
    if (!value) return std::nullopt;
    const ColourSignalInfo& info = InfoOf(signal_);
    const ColourSpan span = Span();
    const std::optional<int> level = ColourLevel(info.map, *value, span.low, span.high);
    if (!level) return std::nullopt;
    const MapColour colour = ColourLevels(info.map)[static_cast<std::size_t>(*level)];
    return QColor(colour.red, colour.green, colour.blue);
}

// Every signal's range is followed, not only the one shown, so that another signal chosen
// during a run, or the colouring switched on during one, shows its range so far at once. A
// cyclic map always spans one turn, so an angle's range is never asked for.
void SignalColouring::AfterMove(int i) {
    if (!IsPersonIndex(table_, i)) return;
    const PersonRecord& person = table_[i];
    const std::optional<StepSignals> last = signals_.Of(i);
    for (const ColourSignalInfo& info : ColourSignals()) {
        if (info.signal == ColourSignal::None || info.map == ColourMapKind::Cyclic) continue;
        const std::optional<double> value = SignalValue(info.signal, person, last);
        if (!value || !std::isfinite(*value)) continue;
        std::optional<Seen>& seen = seen_[static_cast<std::size_t>(info.signal)];
        if (!seen) {
            seen = Seen{*value, *value};
        } else {
            seen->low = std::min(seen->low, *value);
            seen->high = std::max(seen->high, *value);
        }
    }
}

void PaintSignalFills(QPainter& painter, const ArenaView& view, const SignalColouring& colouring) {
    if (!colouring.On()) return;
    // In index order, as the step draws them: where two circles overlap, the later one's
    // inside lies over the earlier one.
    for (int i = 0; i < view.PersonCount(); ++i) {
        if (!view.Shown(i)) continue;
        if (const std::optional<QColor> fill = colouring.FillOf(i)) {
            FillPersonInside(painter, view.CachedPoint(i), view.Figures().person, *fill);
        }
    }
}

QRegion SignalFillRegion(const ArenaView& view) {
    // Gathered in tiles: adding a box to a region at a time costs time that grows with the
    // region's rectangles, and a scene of 40,000 shown persons took seconds.
    DirtyTiles tiles;
    tiles.Resize(view.Image().size());
    for (int i = 0; i < view.PersonCount(); ++i) {
        if (view.Shown(i)) tiles.Mark(PersonInsideBox(view.CachedPoint(i), view.Figures().person));
    }
    return tiles.Take();
}

}  // namespace vandro
