#include "view/arena_view.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "view/layout_drawing.h"

namespace vandro {
namespace {

// Beyond this many pixels a point is off any screen; holding it there keeps the figure's box
// arithmetic far from int overflow for persons that walked off to huge or infinite places.
constexpr double kPixelLimit = 16777216.0;

int RoundToPixel(double v) {
    const double rounded = std::nearbyint(v);  // the default rounding mode: halves to even
    if (!(rounded > -kPixelLimit)) return -static_cast<int>(kPixelLimit);  // NaN included
    if (rounded > kPixelLimit) return static_cast<int>(kPixelLimit);
    return static_cast<int>(rounded);
}

// The 2-pixel pen is centred on the box's edge and reaches one pixel beyond it.
constexpr int kPenReach = kPenWidth / 2;

QRect FigureBox(QPoint centre, int halfSize) {
    return QRect(QPoint(centre.x() - halfSize, centre.y() - halfSize),
                 QPoint(centre.x() + halfSize, centre.y() + halfSize));
}

// The pixels of one figure as runs along its rows, offsets from its centre, taken once from
// the painter: stroking a circle with a 2-pixel pen is slow beside filling a figure's
// twenty-odd runs, and a frame draws up to four figures a person (bench_frame measures a
// frame). Without antialiasing a circle in a box of whole pixels covers the same pixels
// wherever it lies.
struct PixelRun {
    int dy;     ///< row, from the centre
    int first;  ///< first column, from the centre
    int end;    ///< one past the last column
};

// The runs of one colour in a row of the probe, offset by `reach`.
void AddRuns(const QImage& probe, int y, QRgb colour, int reach, std::vector<PixelRun>& runs) {
    for (int x = 0; x < probe.width();) {
        if (probe.pixel(x, y) != colour) {
            ++x;
            continue;
        }
        const int first = x;
        while (x < probe.width() && probe.pixel(x, y) == colour) ++x;
        runs.push_back({y - reach, first - reach, x - reach});
    }
}

}  // namespace

struct FigureStamp {
    int halfSize;
    std::vector<PixelRun> pen;    ///< covered by the outline
    std::vector<PixelRun> fill;   ///< inside the outline: the white brush
    std::vector<PixelRun> cover;  ///< both, one run a row: what erasing paints white
    QRect fillBox;                ///< around the fill's runs, offsets from the centre
    /// The cover's pixels as the figure paints them in each outline colour of the arena, its
    /// rows one after another: a row is copied whole, where filling its outline's and its
    /// inside's runs one by one took three times the steps. Empty where a row of the cover
    /// holds a pixel the figure does not paint.
    std::vector<std::pair<QRgb, std::vector<QRgb>>> painted;
    std::vector<std::size_t> rowStart;  ///< where each row of the cover starts in `painted`

    const QRgb* PaintedIn(QRgb outline) const {
        for (const auto& [colour, pixels] : painted) {
            if (colour == outline) return pixels.data();
        }
        return nullptr;
    }
};

namespace {

// The colour the probe of a figure draws its outline in.
constexpr QRgb kProbePen = qRgb(0, 0, 0);

// The cover's rows of the probe, its outline in kProbePen on the arena's white, in each colour
// an outline is drawn in.
void TakePaintedRows(const QImage& probe, int reach, FigureStamp& stamp) {
    std::vector<bool> outline;
    for (const PixelRun& run : stamp.cover) {
        stamp.rowStart.push_back(outline.size());
        for (int x = run.first; x < run.end; ++x) {
            const QRgb pixel = probe.pixel(x + reach, run.dy + reach);
            if (pixel != kProbePen && pixel != kArenaColour.rgb()) return;  // a hole
            outline.push_back(pixel == kProbePen);
        }
    }
    for (const QRgb colour : {kObstacleColour.rgb(), kSeekDestinationColour.rgb(),
                              kSeekPersonColour.rgb(), kSeekNothingColour.rgb()}) {
        if (stamp.PaintedIn(colour)) continue;  // obstacles and persons seeking nothing alike
        std::vector<QRgb> pixels;
        pixels.reserve(outline.size());
        for (const bool pen : outline) pixels.push_back(pen ? colour : kArenaColour.rgb());
        stamp.painted.emplace_back(colour, std::move(pixels));
    }
}

FigureStamp TakeStamp(int halfSize) {
    const int reach = halfSize + kPenWidth + 1;
    QImage probe(2 * reach + 1, 2 * reach + 1, QImage::Format_RGB32);
    probe.fill(kWindowGrey);
    {
        QPainter painter(&probe);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor::fromRgb(kProbePen), kPenWidth));
        painter.setBrush(kArenaColour);
        painter.drawEllipse(FigureBox(QPoint(reach, reach), halfSize));
    }
    FigureStamp stamp;
    stamp.halfSize = halfSize;
    for (int y = 0; y < probe.height(); ++y) {
        AddRuns(probe, y, kProbePen, reach, stamp.pen);
        AddRuns(probe, y, kArenaColour.rgb(), reach, stamp.fill);
    }
    // A circle's row is one piece: from its first outline pixel to its last.
    for (int y = 0; y < probe.height(); ++y) {
        int first = probe.width(), end = 0;
        for (int x = 0; x < probe.width(); ++x) {
            if (probe.pixel(x, y) == kWindowGrey.rgb()) continue;
            first = std::min(first, x);
            end = x + 1;
        }
        if (first < end) stamp.cover.push_back({y - reach, first - reach, end - reach});
    }
    for (const PixelRun& run : stamp.fill)
        stamp.fillBox |= QRect(run.first, run.dy, run.end - run.first, 1);
    TakePaintedRows(probe, reach, stamp);
    return stamp;
}

// The stamp of each half size, taken when first asked for and kept for the program's life
// (the figures of every zoom come to a few hundred sizes at most). Pictures may be drawn on
// several threads at once.
const FigureStamp& StampOfSize(int halfSize) {
    static std::mutex mutex;
    static std::map<int, FigureStamp> stamps;
    const std::lock_guard<std::mutex> lock(mutex);
    auto found = stamps.find(halfSize);
    if (found == stamps.end()) found = stamps.emplace(halfSize, TakeStamp(halfSize)).first;
    return found->second;
}

// Calls `fill(y, first, end)` for each run around `centre`, cut to `clip`: the pixels first to
// end - 1 of row y.
template <typename Fill>
void ForEachRunIn(const QRect& clip, QPoint centre, const std::vector<PixelRun>& runs, Fill fill) {
    for (const PixelRun& run : runs) {
        const int y = centre.y() + run.dy;
        if (y < clip.top() || y > clip.bottom()) continue;
        const int first = std::max(centre.x() + run.first, clip.left());
        const int end = std::min(centre.x() + run.end, clip.right() + 1);
        if (first < end) fill(y, first, end);
    }
}

// Fills the runs around `centre` within `clip`, which lies inside the image whose rows start at
// `bits`, `stride` bytes apart.
void PutRuns(uchar* bits, qsizetype stride, const QRect& clip, QPoint centre,
             const std::vector<PixelRun>& runs, QRgb colour) {
    ForEachRunIn(clip, centre, runs, [&](int y, int first, int end) {
        QRgb* const row = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(row + first, row + end, colour);
    });
}

// Copies the runs around `centre` within `clip` from `from` into `to`, two images of one size.
void CopyRuns(const QImage& from, QImage& to, const QRect& clip, QPoint centre,
              const std::vector<PixelRun>& runs) {
    const qsizetype stride = to.bytesPerLine();
    uchar* const bits = to.bits();
    const uchar* const source = from.constBits();
    ForEachRunIn(clip, centre, runs, [&](int y, int first, int end) {
        const auto* row = reinterpret_cast<const QRgb*>(source + y * from.bytesPerLine());
        std::copy(row + first, row + end, reinterpret_cast<QRgb*>(bits + y * stride) + first);
    });
}

// Calls `copy(y, first, end, from)` for each row of the cover around `centre`, cut to `clip`:
// the pixels first to end - 1 of row y are those `painted` holds from `from` on.
template <typename Copy>
void ForEachPaintedRowIn(const QRect& clip, QPoint centre, const FigureStamp& stamp,
                         const QRgb* painted, Copy copy) {
    for (std::size_t row = 0; row < stamp.cover.size(); ++row) {
        const PixelRun& run = stamp.cover[row];
        const int y = centre.y() + run.dy;
        if (y < clip.top() || y > clip.bottom()) continue;
        const int start = centre.x() + run.first;
        const int first = std::max(start, clip.left());
        const int end = std::min(centre.x() + run.end, clip.right() + 1);
        if (first < end) copy(y, first, end, painted + stamp.rowStart[row] + (first - start));
    }
}

// The colours as the image holds them, taken once: a frame draws several figures a person.
const QRgb kArenaRgb = kArenaColour.rgb();
const QRgb kObstacleRgb = kObstacleColour.rgb();
const QRgb kMarkerRgb = kSeekDestinationColour.rgb();
const QRgb kSeekPersonRgb = kSeekPersonColour.rgb();
const QRgb kSeekNothingRgb = kSeekNothingColour.rgb();

QRgb OutlineRgb(const PersonRecord& person) {
    switch (person.SeekMode) {
        case SeekMode::SeekDestination:
            return kMarkerRgb;
        case SeekMode::SeekPerson:
            return kSeekPersonRgb;
        default:
            return kSeekNothingRgb;
    }
}

}  // namespace

ArenaMapping MapArena(int clientWidth, int clientHeight, const ArenaViewport& viewport) {
    ArenaMapping m;
    const int arenaWidth = clientWidth - m.left;
    const int arenaHeight = clientHeight - m.top;
    // In the start view (zoom 1, focus at the origin) the products below leave each scale and
    // centre exactly as the arena's extent alone gives them.
    m.zoom = viewport.zoom;
    m.scaleX = static_cast<float>(static_cast<double>(arenaWidth) / kWorldWidth * viewport.zoom);
    m.scaleY = static_cast<float>(static_cast<double>(arenaHeight) / kWorldHeight * viewport.zoom);
    m.centreX = arenaWidth / 2 + m.left;  // integer division truncates toward zero
    m.centreY = arenaHeight / 2 + m.top;
    m.centreX -= RoundToPixel(static_cast<double>(m.scaleX) * viewport.focusX);
    m.centreY += RoundToPixel(static_cast<double>(m.scaleY) * viewport.focusY);
    return m;
}

FigureSizes FigureSizesAt(double zoom) {
    const auto scaled = [zoom](int startSize) {
        const double size = std::nearbyint(startSize * zoom);
        return size >= 1.0 ? static_cast<int>(std::min(size, 1.0e4)) : 1;  // NaN gives 1
    };
    if (zoom == 1.0) return FigureSizes{};
    return FigureSizes{scaled(kPersonHalfSize), scaled(kMarkerHalfSize), scaled(kTrailHalfSize)};
}

QPoint ScreenPoint(const ArenaMapping& mapping, double x, double y) {
    const int sx = RoundToPixel(static_cast<double>(mapping.scaleX) * x) + mapping.centreX;
    const int sy = mapping.centreY - RoundToPixel(static_cast<double>(mapping.scaleY) * y);
    return QPoint(sx, sy);
}

std::vector<QRgb> ArenaColours() {
    return {kArenaColour.rgb(),           kWindowGrey.rgb(),       kObstacleColour.rgb(),
            kSeekDestinationColour.rgb(), kSeekPersonColour.rgb(), kSeekNothingColour.rgb()};
}

QColor PersonColour(const PersonRecord& person) { return QColor::fromRgb(OutlineRgb(person)); }

ArenaView::ArenaView(const PersonTable& table) : table_(table) {}

void ArenaView::DrawScene(QSize clientSize) {
    PrepareArena(clientSize);
    DrawObstaclesAndCacheActive();
    walkersShown_ = false;  // they appear with the first step
}

void ArenaView::DrawStoredScene() {
    if (image_.isNull()) return;
    PrepareArena(image_.size());
    DrawObstaclesAndCacheActive();
    DrawPersonsAsTheyStand();
}

void ArenaView::SetViewport(const ArenaViewport& viewport) {
    viewport_ = viewport;
    Redraw();
}

void ArenaView::Redraw() {
    if (image_.isNull()) return;
    PrepareArena(image_.size());
    DrawObstaclesAndCacheActive();
    if (walkersShown_) DrawPersonsAsTheyStand();
}

void FillPersonInside(QPainter& painter, QPoint centre, int halfSize, const QColor& colour) {
    for (const PixelRun& run : StampOfSize(halfSize).fill) {
        painter.fillRect(QRect(centre.x() + run.first, centre.y() + run.dy, run.end - run.first, 1),
                         colour);
    }
}

QRect PersonInsideBox(QPoint centre, int halfSize) {
    return StampOfSize(halfSize).fillBox.translated(centre);
}

void SceneSetUp(Scene& scene, ArenaView& view, QSize clientSize) {
    ResetScene(scene);
    view.DrawScene(clientSize);
}

void ArenaView::PrepareArena(QSize clientSize) {
    mapping_ = MapArena(clientSize.width(), clientSize.height(), viewport_);
    figures_ = FigureSizesAt(mapping_.zoom);
    personStamp_ = &StampOfSize(figures_.person);
    markerStamp_ = &StampOfSize(figures_.marker);
    trailStamp_ = &StampOfSize(figures_.trail);
    if (image_.size() != clientSize) {
        image_ = QImage(clientSize, QImage::Format_RGB32);
        changed_.Resize(clientSize);
    }
    // A fresh scene starts from a clean window: persons that walked over the button column
    // or off the arena leave nothing behind.
    PaintEmptyArena(image_);
    // Held apart from the picture, which detaches from it at its first figure.
    background_ = HasLayout() ? image_ : QImage();
    SetDrawable();
    changed_.MarkAll();
}

bool ArenaView::HasLayout() const { return layout_ != nullptr && !IsEmpty(*layout_); }

// The arena is all of the image right of the button column and below the top margin: in the
// start view exactly the world's rectangle, whose extent the scales give back rounded to the
// arena's own pixels.
void ArenaView::PaintEmptyArena(QImage& image) const {
    image.fill(kWindowGrey);
    const QRect arena(mapping_.left, mapping_.top, image.width() - mapping_.left,
                      image.height() - mapping_.top);
    if (image.isNull() || arena.isEmpty()) return;
    QPainter painter(&image);
    painter.fillRect(arena, kArenaColour);
    if (HasLayout()) {
        painter.setClipRect(arena);
        DrawLayout(painter, mapping_, *layout_);
    }
}

// In the start view a person that walks off the arena is drawn over the button column, as it
// always was. Zoomed or panned, the world reaches under the column all the time, and the figures
// stay within the arena.
void ArenaView::SetDrawable() {
    const QRect arena(QPoint(mapping_.left, mapping_.top), image_.size());
    drawable_ = viewport_ == ArenaViewport{} ? image_.rect() : arena & image_.rect();
}

void ArenaView::DrawObstaclesAndCacheActive() {
    // The table may have been replaced by one of another size since the last set-up.
    cacheX_.assign(static_cast<std::size_t>(table_.Count()), 0);
    cacheY_.assign(static_cast<std::size_t>(table_.Count()), 0);
    shown_.assign(static_cast<std::size_t>(table_.Count()), false);
    marker_.assign(static_cast<std::size_t>(table_.Count()), std::nullopt);
    markerDrawn_.assign(static_cast<std::size_t>(table_.Count()), 0);
    for (int i = 0; i < table_.Count(); ++i) {
        const PersonRecord& p = table_[i];
        const QPoint point = ScreenPoint(mapping_, p.PosX, p.PosY);
        if (p.Activity == Activity::Inactive) {
            DrawFigure(point, *personStamp_, kObstacleRgb);
        } else if (p.Activity == Activity::Active) {
            cacheX_[static_cast<std::size_t>(i)] = point.x();
            cacheY_[static_cast<std::size_t>(i)] = point.y();
        }
    }
}

void ArenaView::DrawPersonsAsTheyStand() {
    // The rings first, so that a person standing at its destination shows inside its ring.
    for (int i = 0; i < table_.Count(); ++i) {
        const PersonRecord& p = table_[i];
        if (p.Activity == Activity::Active && p.SeekMode == SeekMode::SeekDestination) {
            DrawMarker(i);
        }
    }
    for (int i = 0; i < table_.Count(); ++i) {
        if (table_[i].Activity != Activity::Active) continue;
        DrawFigure(CachedPoint(i), *personStamp_, OutlineRgb(table_[i]));
        shown_[static_cast<std::size_t>(i)] = true;
    }
    walkersShown_ = true;
}

void ArenaView::BeforeMove(int i) {
    if (!IsCached(i)) return;
    const PersonRecord& p = table_[i];
    if (p.SeekMode == SeekMode::SeekDestination) DrawMarker(i);
    EraseFigure(CachedPoint(i), *personStamp_);
}

void ArenaView::AfterMove(int i) {
    if (!IsCached(i)) return;
    walkersShown_ = true;
    const PersonRecord& p = table_[i];
    const QPoint point = ScreenPoint(mapping_, p.PosX, p.PosY);
    cacheX_[static_cast<std::size_t>(i)] = point.x();
    cacheY_[static_cast<std::size_t>(i)] = point.y();
    const QRgb colour = OutlineRgb(p);
    DrawFigure(point, *personStamp_, colour);
    shown_[static_cast<std::size_t>(i)] = true;
    if (trailsOn_) {
        const double heading = p.Heading;
        const double trailX = p.PosX - std::cos(heading) * kTrailDistance;
        const double trailY = p.PosY - std::sin(heading) * kTrailDistance;
        DrawFigure(ScreenPoint(mapping_, trailX, trailY), *trailStamp_, colour);
    }
}

void ArenaView::Left(int i) {
    if (!IsCached(i)) return;
    const auto at = static_cast<std::size_t>(i);
    if (shown_[at]) EraseFigure(CachedPoint(i), *personStamp_);
    shown_[at] = false;
    if (marker_[at]) EraseFigure(*marker_[at], *markerStamp_);
    marker_[at].reset();
}

void ArenaView::Entered(int i) {
    if (!IsCached(i)) return;
    const PersonRecord& p = table_[i];
    const QPoint point = ScreenPoint(mapping_, p.PosX, p.PosY);
    cacheX_[static_cast<std::size_t>(i)] = point.x();
    cacheY_[static_cast<std::size_t>(i)] = point.y();
    shown_[static_cast<std::size_t>(i)] = false;
}

// Most markers stand where nobody passes, and drawing one again over itself changes no pixel:
// a marker is drawn again only where something was drawn in its tiles since and changed its
// pixels, and then only its tiles are repainted. Several persons seeking one destination draw
// one marker, each over the others': looking at the pixels keeps them from drawing it again
// for each other in every frame.
void ArenaView::DrawMarker(int i) {
    const PersonRecord& p = table_[i];
    const QPoint point = ScreenPoint(mapping_, p.DestX, p.DestY);
    const auto at = static_cast<std::size_t>(i);
    std::optional<QPoint>& last = marker_[at];
    if (last && *last == point) {
        const std::optional<QRect> covered = CoveredBox(point, *markerStamp_);
        if (!covered || !changed_.MarkedSince(*covered, markerDrawn_[at]) ||
            FigureShown(point, *markerStamp_, kMarkerRgb)) {
            markerDrawn_[at] = changed_.LastMark();
            return;
        }
    }
    // Erased as a person's circle is: the white of the whole figure, where it was drawn.
    if (last && *last != point) EraseFigure(*last, *markerStamp_);
    DrawFigure(point, *markerStamp_, kMarkerRgb);
    last = point;
    markerDrawn_[at] = changed_.LastMark();
}

ArenaView::Picture ArenaView::SavePicture() const {
    return Picture{mapping_, image_, cacheX_, cacheY_, shown_, marker_};
}

void ArenaView::RestorePicture(const Picture& picture) {
    mapping_ = picture.mapping;
    image_ = picture.image;  // shared until the next drawing copies it
    cacheX_ = picture.cacheX;
    cacheY_ = picture.cacheY;
    shown_ = picture.shown;
    marker_ = picture.marker;
    markerDrawn_.assign(marker_.size(), 0);
    changed_.Resize(image_.size());
    changed_.MarkAll();
}

void ArenaView::Resize(QSize clientSize) {
    if (image_.size() == clientSize) return;
    QImage resized(clientSize, QImage::Format_RGB32);
    resized.fill(kWindowGrey);
    if (!resized.isNull() && !image_.isNull()) {
        QPainter painter(&resized);
        painter.drawImage(QPoint(0, 0), image_);
    }
    image_ = std::move(resized);
    // The mapping stays until the next set-up, so the layout stays where it was drawn: erasing
    // paints back the same layout, now over the whole of the new size.
    if (HasLayout()) {
        background_ = QImage(clientSize, QImage::Format_RGB32);
        PaintEmptyArena(background_);
    } else {
        background_ = QImage();
    }
    SetDrawable();
    changed_.Resize(clientSize);
    changed_.MarkAll();
}

std::optional<int> ArenaView::PersonAt(QPoint pixel) const {
    const std::int64_t reach = std::max(2 * kPersonHalfSize, 2 * figures_.person);
    std::optional<int> nearest;
    std::int64_t nearestSquared = reach * reach + 1;
    for (int i = 0; i < table_.Count(); ++i) {
        const PersonRecord& p = table_[i];
        if (p.Activity != Activity::Active && p.Activity != Activity::Inactive) continue;
        const QPoint point = ScreenPoint(mapping_, p.PosX, p.PosY);
        const std::int64_t dx = point.x() - pixel.x();
        const std::int64_t dy = point.y() - pixel.y();
        const std::int64_t squared = dx * dx + dy * dy;
        if (squared < nearestSquared) {
            nearestSquared = squared;
            nearest = i;
        }
    }
    return nearest;
}

bool ArenaView::IsCached(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < cacheX_.size() && IsPersonIndex(table_, i);
}

QPoint ArenaView::CachedPoint(int i) const {
    if (!IsCached(i)) return QPoint();
    return QPoint(cacheX_[static_cast<std::size_t>(i)], cacheY_[static_cast<std::size_t>(i)]);
}

bool ArenaView::Shown(int i) const { return IsCached(i) && shown_[static_cast<std::size_t>(i)]; }

QRegion ArenaView::TakeChangedRegion() { return changed_.Take(); }

// The pixels a figure covers, its pen's reach included, when any of them may be drawn.
std::optional<QRect> ArenaView::CoveredBox(QPoint centre, const FigureStamp& stamp) const {
    const int reach = stamp.halfSize + kPenReach;
    const QRect covered(centre.x() - reach, centre.y() - reach, 2 * reach + 1, 2 * reach + 1);
    if (!covered.intersects(drawable_)) return std::nullopt;
    return covered;
}

void ArenaView::DrawFigure(QPoint centre, const FigureStamp& stamp, QRgb pen) {
    const std::optional<QRect> covered = CoveredBox(centre, stamp);
    if (!covered) return;
    uchar* const bits = image_.bits();  // detaches once, not at every run
    const qsizetype stride = image_.bytesPerLine();
    if (const QRgb* painted = stamp.PaintedIn(pen)) {
        ForEachPaintedRowIn(drawable_, centre, stamp, painted,
                            [&](int y, int first, int end, const QRgb* from) {
                                QRgb* const row = reinterpret_cast<QRgb*>(bits + y * stride);
                                std::copy(from, from + (end - first), row + first);
                            });
    } else {
        PutRuns(bits, stride, drawable_, centre, stamp.fill, kArenaRgb);
        PutRuns(bits, stride, drawable_, centre, stamp.pen, pen);
    }
    changed_.Mark(*covered);
}

bool ArenaView::FigureShown(QPoint centre, const FigureStamp& stamp, QRgb pen) const {
    if (const QRgb* painted = stamp.PaintedIn(pen)) {
        bool all = true;
        ForEachPaintedRowIn(
            drawable_, centre, stamp, painted, [&](int y, int first, int end, const QRgb* from) {
                const auto* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
                all = all && std::equal(from, from + (end - first), row + first);
            });
        return all;
    }
    const auto holds = [&](const std::vector<PixelRun>& runs, QRgb colour) {
        bool all = true;
        ForEachRunIn(drawable_, centre, runs, [&](int y, int first, int end) {
            const auto* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
            all = all && std::all_of(row + first, row + end, [&](QRgb c) { return c == colour; });
        });
        return all;
    };
    return holds(stamp.pen, pen) && holds(stamp.fill, kArenaRgb);
}

// The erasing circle is the same stamp in white, so it covers exactly the drawn pixels; over a
// layout it paints the layout back.
void ArenaView::EraseFigure(QPoint centre, const FigureStamp& stamp) {
    const std::optional<QRect> covered = CoveredBox(centre, stamp);
    if (!covered) return;
    if (!background_.isNull()) {
        CopyRuns(background_, image_, drawable_, centre, stamp.cover);
    } else {
        PutRuns(image_.bits(), image_.bytesPerLine(), drawable_, centre, stamp.cover, kArenaRgb);
    }
    changed_.Mark(*covered);
}

}  // namespace vandro
