#include "model/wall_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/plane_geometry.h"

namespace vandro::steer {
namespace {

using geometry::Dot;
using geometry::Vec;

constexpr double kRadius = kPersonRadius;

// Rounds of putting a centre out of the pieces it is nearer than a radius to.
constexpr int kPutOutPasses = 8;

// World units: a centre within this of one radius from a piece touches it. Far below any
// distance a person moves, far above the rounding of a contact's arithmetic.
constexpr double kTouchSlack = 1e-6;

float Single(double v) { return static_cast<float>(v); }

double WidthOf(const WrapSpan& span) {
    return static_cast<double>(span.high) - static_cast<double>(span.low);
}

Vec From(const WallPiece& piece) { return {piece.ax, piece.ay}; }
Vec To(const WallPiece& piece) { return {piece.bx, piece.by}; }

// The unit normal on the left of the piece (from a to b); zero for a piece of no length.
Vec LeftNormal(const WallPiece& piece) {
    const Vec ab = To(piece) - From(piece);
    const double length = std::hypot(ab.x, ab.y);
    if (!(length > 0.0)) return {};
    return {-ab.y / length, ab.x / length};
}

// The direction that leads away from the piece from `at`, whose nearest point of the piece is
// `nearest`: from that point to `at`; for a centre on the piece itself, its normal on the side
// that `move` does not go to (the left one for a move along it).
Vec OutwardFrom(const WallPiece& piece, Vec at, Vec nearest, Vec move) {
    const Vec away = at - nearest;
    const double distance = std::hypot(away.x, away.y);
    if (distance > 0.0) return (1.0 / distance) * away;
    const Vec left = LeftNormal(piece);
    return Dot(move, left) > 0.0 ? Vec{-left.x, -left.y} : left;
}

struct Contact {
    double t;  ///< share of the move, 0 to 1, at which the circle touches the piece
    Vec normal;
};

// The first t in [0, 1] at which the circle about `at` + t `move` touches the round end of a
// piece at `end`, coming nearer; none when it does not.
std::optional<Contact> EndContact(Vec at, Vec move, Vec end) {
    const Vec f = at - end;
    const double a = Dot(move, move);
    const double b = 2.0 * Dot(f, move);
    const double c = Dot(f, f) - kRadius * kRadius;
    if (!(a > 0.0) || !(c >= 0.0) || !(b < 0.0)) return std::nullopt;
    const double discriminant = b * b - 4.0 * a * c;
    if (!(discriminant >= 0.0)) return std::nullopt;
    const double t = (-b - std::sqrt(discriminant)) / (2.0 * a);
    if (!(t >= 0.0 && t <= 1.0)) return std::nullopt;
    const Vec touch = at + t * move;
    return Contact{t, (1.0 / kRadius) * (touch - end)};
}

// The first contact of the moving circle with the piece, which it does not touch at the start:
// with the straight side (at one radius from the segment) or either round end.
std::optional<Contact> FirstContact(Vec at, Vec move, const WallPiece& piece) {
    std::optional<Contact> first;
    const auto keep = [&first](const std::optional<Contact>& c) {
        if (c && (!first || c->t < first->t)) first = c;
    };
    const Vec a = From(piece);
    const Vec b = To(piece);
    const Vec normal = LeftNormal(piece);
    const double side = Dot(at - a, normal);
    const double approach = Dot(move, normal);
    if ((side >= kRadius && approach < 0.0) || (side <= -kRadius && approach > 0.0)) {
        const double t = (std::fabs(side) - kRadius) / std::fabs(approach);
        if (t >= 0.0 && t <= 1.0) {
            const Vec touch = at + t * move;
            const Vec ab = b - a;
            const double along = Dot(touch - a, ab) / Dot(ab, ab);
            if (along >= 0.0 && along <= 1.0) {
                keep(Contact{t, side > 0.0 ? normal : Vec{-normal.x, -normal.y}});
            }
        }
    }
    keep(EndContact(at, move, a));
    keep(EndContact(at, move, b));
    return first;
}

double DistanceTo(Vec at, const WallPiece& piece, Vec& nearest) {
    nearest = geometry::NearestOnSegment(at, From(piece), To(piece)).point;
    return std::hypot(at.x - nearest.x, at.y - nearest.y);
}

// Takes out of `move` the part that leads into a piece the centre at `at` touches; false when
// it touches two that leave no way out (a corner).
bool SlideAlongTouched(Vec at, std::span<const WallPiece> pieces, Vec original, Vec& move,
                       bool& touched) {
    for (int round = 0; round < 2; ++round) {
        bool inward = false;
        for (const WallPiece& piece : pieces) {
            Vec nearest;
            const double distance = DistanceTo(at, piece, nearest);
            if (!(distance < kRadius + kTouchSlack)) continue;
            // A centre nearer than a radius is put out at the end, whichever way it moves.
            if (distance < kRadius) touched = true;
            const Vec out = OutwardFrom(piece, at, nearest, original);
            const double into = Dot(move, out);
            if (into < 0.0) {
                move = move - into * out;
                touched = true;
                inward = true;
            }
        }
        if (!inward) return true;
    }
    // A second round still had to take something out: the walls close the way.
    for (const WallPiece& piece : pieces) {
        Vec nearest;
        if (!(DistanceTo(at, piece, nearest) < kRadius + kTouchSlack)) continue;
        if (Dot(move, OutwardFrom(piece, at, nearest, original)) < -kTouchSlack * kTouchSlack) {
            return false;
        }
    }
    return true;
}

}  // namespace

void CollectWallPieces(std::span<const WallSegment> walls, const std::optional<WrapSpan>& wrapX,
                       const std::optional<WrapSpan>& wrapY, std::vector<WallPiece>& pieces) {
    pieces.clear();
    const double spanX = wrapX ? WidthOf(*wrapX) : 0.0;
    const double spanY = wrapY ? WidthOf(*wrapY) : 0.0;
    const int movesX = wrapX ? 3 : 1;
    const int movesY = wrapY ? 3 : 1;
    // The moves in the order of the images: none first, then -1 and +1 span.
    constexpr double kMoves[3] = {0.0, -1.0, 1.0};
    for (std::size_t s = 0; s < walls.size(); ++s) {
        const WallSegment& w = walls[s];
        std::int32_t image = 0;
        for (int my = 0; my < movesY; ++my) {
            for (int mx = 0; mx < movesX; ++mx) {
                const double ox = kMoves[mx] * spanX;
                const double oy = kMoves[my] * spanY;
                pieces.push_back({w.ax + ox, w.ay + oy, w.bx + ox, w.by + oy,
                                  static_cast<std::int32_t>(s), image++});
            }
        }
    }
}

float NearestImage(float from, float to, const std::optional<WrapSpan>& span) {
    if (!span) return to;
    const double width = WidthOf(*span);
    const double turns = std::nearbyint((static_cast<double>(to) - from) / width);
    if (!std::isfinite(turns) || turns == 0.0) return to;
    return Single(static_cast<double>(to) - turns * width);
}

WallTerm WeighWallPoint(const PersonRecord& p, double qx, double qy,
                        const std::optional<double>& range) {
    // The point is taken in single precision, as a person's place is, so that its range and
    // bearing are those of RangeAndBearing; the range decides before the bearing is taken.
    double gap = DistanceBetween(p.PosX, p.PosY, Single(qx), Single(qy)) - kRadius;
    if (gap < 0.0) gap = 0.0;
    if (!WithinRange(gap, range)) return {{0.0, false}, false};
    const float rel = RelativeBearing(p, Single(qx), Single(qy));
    double c = std::cos(rel / 4.0);
    if (c < 0.0) c = 0.0;
    const double w = std::cos(c) * ProximitySignal(kNearCloseness, gap);
    return {{w, rel > 0.0f}, true};
}

int AddWallTerms(const PersonRecord& p, std::span<const WallPiece> pieces,
                 const std::optional<double>& range, SideSums& sums) {
    const Vec at{p.PosX, p.PosY};
    int terms = 0;
    for (std::size_t k = 0; k < pieces.size();) {
        // The pieces of one segment: its nearest image counts.
        const std::int32_t segment = pieces[k].segment;
        Vec best{};
        double bestDistance = std::numeric_limits<double>::infinity();
        bool any = false;
        for (; k < pieces.size() && pieces[k].segment == segment; ++k) {
            Vec nearest;
            const double distance = DistanceTo(at, pieces[k], nearest);
            if (!any || distance < bestDistance) {
                best = nearest;
                bestDistance = distance;
                any = true;
            }
        }
        const WallTerm term = WeighWallPoint(p, best.x, best.y, range);
        if (!term.within) continue;
        ++terms;
        if (term.weight.onLeft) {
            sums.left += term.weight.weight;
        } else {
            sums.right += term.weight.weight;
        }
    }
    return terms;
}

WorldBox SensingReach(float x, float y, double range) {
    const double reach = range + kRadius + 1.0;  // and a unit for the rounding of far places
    return {x - reach, y - reach, x + reach, y + reach};
}

WorldBox MoveReach(float x, float y, double dx, double dy) {
    const double reach = kRadius + 1.0;  // and a unit for the rounding of far places
    const double x1 = x + dx;
    const double y1 = y + dy;
    return {std::min<double>(x, x1) - reach, std::min<double>(y, y1) - reach,
            std::max<double>(x, x1) + reach, std::max<double>(y, y1) + reach};
}

Position MoveAgainstWalls(float x, float y, double dx, double dy,
                          std::span<const WallPiece> pieces) {
    const Position plain{Single(x + dx), Single(y + dy)};
    if (pieces.empty() || !std::isfinite(plain.x) || !std::isfinite(plain.y)) return plain;
    const Vec original{dx, dy};
    Vec at{x, y};
    Vec move = original;
    bool touched = false;
    for (int pass = 0; pass < kWallPasses; ++pass) {
        if (!SlideAlongTouched(at, pieces, original, move, touched)) {
            move = {};
            break;
        }
        if (move.x == 0.0 && move.y == 0.0) break;
        // The first piece the circle would touch on the way, the earlier in piece order on a
        // tie; pieces it touches already it slides along.
        std::optional<Contact> first;
        for (const WallPiece& piece : pieces) {
            Vec nearest;
            if (DistanceTo(at, piece, nearest) < kRadius + kTouchSlack) continue;
            const std::optional<Contact> contact = FirstContact(at, move, piece);
            if (contact && (!first || contact->t < first->t)) first = contact;
        }
        if (!first) {
            at = at + move;
            move = {};
            break;
        }
        touched = true;
        at = at + first->t * move;
        move = (1.0 - first->t) * move;
    }
    if (!touched) return plain;
    // Rounding may leave a centre a hair nearer than a radius, and a person may have started
    // nearer: put it out to one radius from each piece in turn, again while putting it out of
    // one has put it into another (where walls meet).
    for (int pass = 0; pass < kPutOutPasses; ++pass) {
        bool moved = false;
        for (const WallPiece& piece : pieces) {
            Vec nearest;
            if (!(DistanceTo(at, piece, nearest) < kRadius)) continue;
            at = nearest + kRadius * OutwardFrom(piece, at, nearest, original);
            moved = true;
        }
        if (!moved) break;
    }
    return {Single(at.x), Single(at.y)};
}

}  // namespace vandro::steer
