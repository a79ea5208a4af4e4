#include "view/arena_view.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <vector>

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

struct FigureStamp {
    std::vector<PixelRun> pen;    ///< covered by the outline
    std::vector<PixelRun> fill;   ///< inside the outline: the white brush
    std::vector<PixelRun> cover;  ///< both, one run a row: what erasing paints white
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

FigureStamp TakeStamp(int halfSize) {
    const int reach = halfSize + kPenWidth + 1;
    QImage probe(2 * reach + 1, 2 * reach + 1, QImage::Format_RGB32);
    probe.fill(kWindowGrey);
    {
        QPainter painter(&probe);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(0, 0, 0), kPenWidth));
        painter.setBrush(kArenaColour);
        painter.drawEllipse(FigureBox(QPoint(reach, reach), halfSize));
    }
    FigureStamp stamp;
    for (int y = 0; y < probe.height(); ++y) {
        AddRuns(probe, y, qRgb(0, 0, 0), reach, stamp.pen);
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
    return stamp;
}

const FigureStamp& StampFor(int halfSize) {
    static const FigureStamp trail = TakeStamp(kTrailHalfSize);
    static const FigureStamp person = TakeStamp(kPersonHalfSize);
    static const FigureStamp marker = TakeStamp(kMarkerHalfSize);
    if (halfSize == kTrailHalfSize) return trail;
    if (halfSize == kMarkerHalfSize) return marker;
    return person;
}

void PutRuns(QImage& image, QPoint centre, const std::vector<PixelRun>& runs, QRgb colour) {
    const int width = image.width();
    const int height = image.height();
    const qsizetype stride = image.bytesPerLine();
    uchar* const bits = image.bits();  // detaches once, not at every run
    for (const PixelRun& run : runs) {
        const int y = centre.y() + run.dy;
        if (y < 0 || y >= height) continue;
        const int first = std::max(centre.x() + run.first, 0);
        const int end = std::min(centre.x() + run.end, width);
        if (first >= end) continue;
        QRgb* const row = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(row + first, row + end, colour);
    }
}

}  // namespace

ArenaMapping MapArena(int clientWidth, int clientHeight) {
    ArenaMapping m;
    const int arenaWidth = clientWidth - m.left;
    const int arenaHeight = clientHeight - m.top;
    m.scaleX = static_cast<float>(static_cast<double>(arenaWidth) / kWorldWidth);
    m.scaleY = static_cast<float>(static_cast<double>(arenaHeight) / kWorldHeight);
    m.centreX = arenaWidth / 2 + m.left;  // integer division truncates toward zero
    m.centreY = arenaHeight / 2 + m.top;
    return m;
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

QColor PersonColour(const PersonRecord& person) {
    switch (person.SeekMode) {
        case SeekMode::SeekDestination:
            return kSeekDestinationColour;
        case SeekMode::SeekPerson:
            return kSeekPersonColour;
        default:
            return kSeekNothingColour;
    }
}

ArenaView::ArenaView(const PersonTable& table) : table_(table) {}

void ArenaView::DrawScene(QSize clientSize) {
    PrepareArena(clientSize);
    DrawObstaclesAndCacheActive();
}

void ArenaView::DrawStoredScene() {
    if (image_.isNull()) return;
    PrepareArena(image_.size());
    DrawObstaclesAndCacheActive();
    // The rings first, so that a person standing at its destination shows inside its ring.
    for (const PersonRecord& p : table_) {
        if (p.Activity == Activity::Active && p.SeekMode == SeekMode::SeekDestination) {
            DrawFigure(ScreenPoint(mapping_, p.DestX, p.DestY), kMarkerHalfSize,
                       kSeekDestinationColour);
        }
    }
    for (int i = 0; i < table_.Count(); ++i) {
        if (table_[i].Activity != Activity::Active) continue;
        DrawFigure(CachedPoint(i), kPersonHalfSize, PersonColour(table_[i]));
        shown_[static_cast<std::size_t>(i)] = true;
    }
}

void FillPersonInside(QPainter& painter, QPoint centre, const QColor& colour) {
    for (const PixelRun& run : StampFor(kPersonHalfSize).fill) {
        painter.fillRect(QRect(centre.x() + run.first, centre.y() + run.dy, run.end - run.first, 1),
                         colour);
    }
}

QRect PersonInsideBox(QPoint centre) {
    static const QRect around = [] {
        QRect box;
        for (const PixelRun& run : StampFor(kPersonHalfSize).fill) {
            box |= QRect(run.first, run.dy, run.end - run.first, 1);
        }
        return box;
    }();
    return around.translated(centre);
}

void SceneSetUp(Scene& scene, ArenaView& view, QSize clientSize) {
    ResetScene(scene);
    view.DrawScene(clientSize);
}

void ArenaView::PrepareArena(QSize clientSize) {
    mapping_ = MapArena(clientSize.width(), clientSize.height());
    if (image_.size() != clientSize) {
        image_ = QImage(clientSize, QImage::Format_RGB32);
        changed_.Resize(clientSize);
    }
    // A fresh scene starts from a clean window: persons that walked over the button column
    // or off the arena leave nothing behind.
    image_.fill(kWindowGrey);
    const int arenaWidth = RoundToPixel(static_cast<double>(kWorldWidth) * mapping_.scaleX);
    const int arenaHeight = RoundToPixel(static_cast<double>(kWorldHeight) * mapping_.scaleY);
    if (!image_.isNull() && arenaWidth > 0 && arenaHeight > 0) {
        QPainter painter(&image_);
        painter.fillRect(QRect(mapping_.left, mapping_.top, arenaWidth, arenaHeight), kArenaColour);
    }
    changed_.MarkAll();
}

void ArenaView::DrawObstaclesAndCacheActive() {
    // The table may have been replaced by one of another size since the last set-up.
    cacheX_.assign(static_cast<std::size_t>(table_.Count()), 0);
    cacheY_.assign(static_cast<std::size_t>(table_.Count()), 0);
    shown_.assign(static_cast<std::size_t>(table_.Count()), false);
    for (int i = 0; i < table_.Count(); ++i) {
        const PersonRecord& p = table_[i];
        const QPoint point = ScreenPoint(mapping_, p.PosX, p.PosY);
        if (p.Activity == Activity::Inactive) {
            DrawFigure(point, kPersonHalfSize, kObstacleColour);
        } else if (p.Activity == Activity::Active) {
            cacheX_[static_cast<std::size_t>(i)] = point.x();
            cacheY_[static_cast<std::size_t>(i)] = point.y();
        }
    }
}

void ArenaView::BeforeMove(int i) {
    if (!IsCached(i)) return;
    const PersonRecord& p = table_[i];
    if (p.SeekMode == SeekMode::SeekDestination) {
        DrawFigure(ScreenPoint(mapping_, p.DestX, p.DestY), kMarkerHalfSize,
                   kSeekDestinationColour);
    }
    DrawFigure(CachedPoint(i), kPersonHalfSize, kArenaColour);
}

void ArenaView::AfterMove(int i) {
    if (!IsCached(i)) return;
    const PersonRecord& p = table_[i];
    const QPoint point = ScreenPoint(mapping_, p.PosX, p.PosY);
    cacheX_[static_cast<std::size_t>(i)] = point.x();
    cacheY_[static_cast<std::size_t>(i)] = point.y();
    const QColor colour = PersonColour(p);
    DrawFigure(point, kPersonHalfSize, colour);
    shown_[static_cast<std::size_t>(i)] = true;
    if (trailsOn_) {
        const double heading = p.Heading;
        const double trailX = p.PosX - std::cos(heading) * kTrailDistance;
        const double trailY = p.PosY - std::sin(heading) * kTrailDistance;
        DrawFigure(ScreenPoint(mapping_, trailX, trailY), kTrailHalfSize, colour);
    }
}

ArenaView::Picture ArenaView::SavePicture() const {
    return Picture{mapping_, image_, cacheX_, cacheY_, shown_};
}

void ArenaView::RestorePicture(const Picture& picture) {
    mapping_ = picture.mapping;
    image_ = picture.image;  // shared until the next drawing copies it
    cacheX_ = picture.cacheX;
    cacheY_ = picture.cacheY;
    shown_ = picture.shown;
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
    changed_.Resize(clientSize);
    changed_.MarkAll();
}

std::optional<int> ArenaView::PersonAt(QPoint pixel) const {
    constexpr std::int64_t kReachSquared = 10 * 10;
    std::optional<int> nearest;
    std::int64_t nearestSquared = kReachSquared + 1;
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

void ArenaView::DrawFigure(QPoint centre, int halfSize, const QColor& penColour) {
    const QRect covered =
        FigureBox(centre, halfSize).adjusted(-kPenReach, -kPenReach, kPenReach, kPenReach);
    if (!covered.intersects(image_.rect())) return;
    // The erasing circle is the same stamp in white, so it covers exactly the drawn pixels.
    const FigureStamp& stamp = StampFor(halfSize);
    if (penColour == kArenaColour) {
        PutRuns(image_, centre, stamp.cover, kArenaColour.rgb());
    } else {
        PutRuns(image_, centre, stamp.fill, kArenaColour.rgb());
        PutRuns(image_, centre, stamp.pen, penColour.rgb());
    }
    changed_.Mark(covered);
}

}  // namespace vandro
