/*
 * Turns presses and moves of the mouse into new world positions for a person or its destination. A
 * press picks the target and keeps its position and the press pixel; moves are worked out from
 * that fixed pair and handed to the editor, since the table is only read here. Release ends the
 * hold, and without a hold a move does nothing.
 */
#include "ui/arena_drag.h"

#include <cstdint>

#include "base/error_report.h"
#include "ui/editor/param_edit_panel.h"
#include "view/arena_view.h"

namespace vandro {
namespace {

std::int64_t DistanceSquared(QPoint a, QPoint b) {
    const std::int64_t dx = a.x() - b.x();
    const std::int64_t dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

// The ring nearest `pixel` within its reach: rings are drawn for Active persons that seek
// their destination.
std::optional<int> RingAt(const ArenaView& view, const PersonTable& table, QPoint pixel) {
    const ArenaMapping& mapping = view.Mapping();
    const std::int64_t reach = view.Figures().marker + kRingGrabMargin;
    std::optional<int> nearest;
    // One more than the squared reach, so that the strict comparison below still takes a ring
    // exactly at the limit: with a reach of 13 this is 170, and a distance of 13 (169) passes
    // while 14 (196) does not. Of rings equally near, the lowest index wins.
    std::int64_t nearestSquared = reach * reach + 1;
    for (int i = 0; i < table.Count(); ++i) {
        const PersonRecord& p = table[i];
        if (p.Activity != Activity::Active || p.SeekMode != SeekMode::SeekDestination) continue;
        const std::int64_t squared = DistanceSquared(ScreenPoint(mapping, p.DestX, p.DestY), pixel);
        if (squared < nearestSquared) {
            nearestSquared = squared;
            nearest = i;
        }
    }
    return nearest;
}

}  // namespace

std::optional<ArenaGrab> GrabAt(const ArenaView& view, const PersonTable& table, QPoint pixel) {
    const std::optional<int> person = view.PersonAt(pixel);
    const std::optional<int> ring = RingAt(view, table, pixel);
    // Reads *person, so it may run only when a person was found; the condition below tests that
    // first.
    const auto onCircle = [&] {
        const PersonRecord& p = table[*person];
        const std::int64_t reach = view.Figures().person + kPersonGrabMargin;
        return DistanceSquared(ScreenPoint(view.Mapping(), p.PosX, p.PosY), pixel) <= reach * reach;
    };
    // A person resting at its destination stands inside its ring: its circle wins.
    if (person && (!ring || onCircle())) return ArenaGrab{ArenaGrab::Part::Person, *person};
    if (ring) return ArenaGrab{ArenaGrab::Part::Destination, *ring};
    return std::nullopt;
}

ArenaDrag::ArenaDrag(const ArenaView& view, const PersonTable& table, ParamEditPanel& editor,
                     ErrorReporter& reporter, std::function<bool()> stopped, QObject* parent)
    : QObject(parent),
      view_(view),
      table_(table),
      editor_(editor),
      reporter_(reporter),
      stopped_(std::move(stopped)) {}

std::optional<int> ArenaDrag::Press(QPoint pixel) {
    // A press that takes hold of nothing must also end an earlier hold, or later moves would go on
    // dragging the old target.
    grab_.reset();
    if (!editor_.EditMode()) return std::nullopt;
    const std::optional<ArenaGrab> grab = GrabAt(view_, table_, pixel);
    if (!grab) return std::nullopt;
    const PersonRecord& p = table_[grab->person];
    const bool person = grab->part == ArenaGrab::Part::Person;
    // A person is taken where it stands, so that it starts where it is dropped.
    grab_ = Held{*grab, pixel, person ? p.PosX : p.DestX, person ? p.PosY : p.DestY, ++drags_};
    // The selection has to follow the grab, because Move does nothing unless the editor's current
    // person is the one held.
    RunGuarded(reporter_, [&] { editor_.SelectPerson(grab->person); });
    return grab->person;
}

void ArenaDrag::Move(QPoint pixel) {
    // The editor may have been closed or turned to another person since the press; the drag must
    // not write to that one.
    if (!grab_ || !editor_.EditMode() || editor_.CurrentPerson() != grab_->grab.person) return;
    const ArenaMapping& mapping = view_.Mapping();
    if (!(mapping.scaleX > 0.0f) || !(mapping.scaleY > 0.0f)) return;  // no arena to drag in
    // Screen y grows downwards, world y upwards.
    const QPoint moved = pixel - grab_->pressPixel;
    // Measured from the press, not from the last move, so rounding does not build up: at 2 pixels
    // per unit, 10 pixels right of the press gives startX + 5, however many moves came between.
    const double x = grab_->startX + moved.x() / static_cast<double>(mapping.scaleX);
    const double y = grab_->startY - moved.y() / static_cast<double>(mapping.scaleY);
    RunGuarded(reporter_, [&] {
        if (grab_->grab.part == ArenaGrab::Part::Person) {
            editor_.DragStartTo(x, y, stopped_(), grab_->number);
        } else {
            editor_.DragDestinationTo(x, y, grab_->number);
        }
    });
}

void ArenaDrag::Release(QPoint pixel) {
    // The release may lie at a pixel no move reported, so it counts as a last move while the hold
    // still exists.
    Move(pixel);
    grab_.reset();
}

}  // namespace vandro
