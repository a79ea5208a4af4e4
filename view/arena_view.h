#pragma once
// The arena: the mapping of world units onto the window's client area, the scene set-up, and the
// step observer that erases and redraws each person as the step moves it. Everything is drawn
// into an image the size of the client area; the window only shows that image, so the arena
// survives any repaint of the window.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

#include "model/scene.h"
#include "model/scene_layout.h"
#include "model/steer_step.h"
#include "view/arena_viewport.h"
#include "view/dirty_tiles.h"

namespace vandro {

/// How world units land on the client area, recomputed at every scene set-up and whenever the
/// view is zoomed or panned.
struct ArenaMapping {
    std::int16_t left = kArenaLeft;  ///< pixels: the column of command buttons
    std::int16_t top = kArenaTop;    ///< pixels
    float scaleX = 0.0f;             ///< pixels per world unit, across
    float scaleY = 0.0f;             ///< pixels per world unit, down; independent of scaleX
    std::int32_t centreX = 0;        ///< pixel of the world origin
    std::int32_t centreY = 0;
    double zoom = 1.0;  ///< the view's zoom: figures are drawn this many times their start size

    bool operator==(const ArenaMapping&) const = default;
};

/// The mapping for a client area of the given size in pixels. In the start view each scale is
/// the arena's extent over the world's, as a single-precision real, and each centre is the
/// middle of the arena, the halving truncated toward zero. Another view multiplies both scales
/// by its zoom and moves the centre so that its focus lands on the middle, rounded to a pixel.
ArenaMapping MapArena(int clientWidth, int clientHeight, const ArenaViewport& viewport = {});

/// The pixel of the world point (x, y) in world units. Products are rounded to the nearest
/// integer, halves to the even neighbour. A point beyond about 16 million pixels is held at that
/// bound (NaN goes to the far left and top), so every result stays well inside an int.
QPoint ScreenPoint(const ArenaMapping& mapping, double x, double y);

/// Colours of the arena's figures.
inline const QColor kArenaColour{255, 255, 255};  ///< background, and the erasing pen
inline const QColor kWindowGrey{160, 160, 164};   ///< the window outside the arena
inline const QColor kObstacleColour{0, 0, 0};
inline const QColor kSeekDestinationColour{255, 0, 0};  ///< also the destination marker
inline const QColor kSeekPersonColour{0, 200, 100};
inline const QColor kSeekNothingColour{0, 0, 0};

/// Every colour the arena's picture holds (black twice): what a video must keep exactly.
std::vector<QRgb> ArenaColours();

/// The outline colour of an Active person, by its seek mode.
QColor PersonColour(const PersonRecord& person);

/// Half sizes of the figures' bounding boxes, in pixels, in the start view. A figure with half size
/// h around (x, y) is the circle in the box from (x - h, y - h) to (x + h, y + h), drawn with a
/// 2-pixel pen and a white fill; the pen straddles the box's edge, so the figure covers x - h - 1
/// to x + h + 1.
inline constexpr int kPersonHalfSize = kPersonRadius;
inline constexpr int kMarkerHalfSize = 2 * kPersonRadius;
inline constexpr int kTrailHalfSize = 1;
inline constexpr int kPenWidth = 2;

/// World units behind a person at which its trail dot lies: one person's width.
inline constexpr double kTrailDistance = 2.0 * kPersonRadius;

/// The half sizes of the figures at a zoom: the start view's grown or shrunk with the zoom,
/// rounded to whole pixels, and at least 1.
struct FigureSizes {
    int person = kPersonHalfSize;
    int marker = kMarkerHalfSize;
    int trail = kTrailHalfSize;

    friend bool operator==(const FigureSizes&, const FigureSizes&) = default;
};
FigureSizes FigureSizesAt(double zoom);

/// The pixels of one figure's circle, taken from the painter once for each size.
struct FigureStamp;

/// The arena's picture and the drawing observer of the step. It draws from the table it is
/// given and never changes it; it holds the mapping, the screen cache and the picture.
class ArenaView : public StepObserver {
  public:
    explicit ArenaView(const PersonTable& table);

    /// Draws a scene as its table stands, for a client area of `clientSize`: maps the world
    /// onto it, paints the window grey and the arena white, draws the obstacles in black and
    /// caches the screen points of the Active persons, which appear with the first step.
    /// The scene set-up (SceneSetUp below) calls it after putting the persons at their start;
    /// a stored run that resumes calls it alone.
    void DrawScene(QSize clientSize);

    /// Draws the scene afresh as the table holds it, for a stopped scene that is being edited:
    /// the arena cleared and mapped onto the picture's present size, the obstacles in black,
    /// the destination rings of the Active persons that seek theirs, and the Active persons at
    /// their places in their colours (over the rings), their screen points cached. Nothing
    /// before the first scene set-up.
    void DrawStoredScene();

    /// Shows another part of the world: maps the arena afresh onto the picture's present size
    /// and draws the scene as it stands (Redraw). The view stays across scene set-ups.
    void SetViewport(const ArenaViewport& viewport);
    const ArenaViewport& Viewport() const { return viewport_; }

    /// Maps the arena afresh onto the picture's present size and draws the scene as it stands:
    /// the obstacles whole, and, once the picture shows the walkers (after a step, or the
    /// stored scene), the destination rings and the Active persons where they stand. Trails
    /// drawn before are gone. Nothing before the first scene set-up.
    void Redraw();

    /// The half sizes of the figures as the picture draws them now.
    const FigureSizes& Figures() const { return figures_; }

    /// Shows the scene's layout (walls, exits, sources) under the persons from the next set-up
    /// or redraw on; null shows none. `layout` must outlive the view or be replaced first.
    /// Persons are then erased down to the layout, not to white.
    void ShowLayout(const SceneLayout* layout) { layout_ = layout; }

    /// Trail dots behind each moved person, as the window's Trails button sets them.
    void SetTrailsOn(bool on) { trailsOn_ = on; }
    bool TrailsOn() const { return trailsOn_; }

    /// Before person i moves: its destination marker when it seeks its destination, then its
    /// previous circle erased at the cached point. A destination moved during the run (a drag,
    /// a box of the editor) has its marker erased where it was last drawn, so that one marker
    /// shows, where the destination is.
    void BeforeMove(int i) override;

    /// After person i moved: caches and draws its new circle in its colour and, with trails on,
    /// a dot one person's width behind it.
    void AfterMove(int i) override;

    /// A person that left through an exit: its circle and its destination marker erased.
    void Left(int i) override;
    /// A person a source bore: its screen point cached; it appears with its first step.
    void Entered(int i) override;

    /// The client-sized picture the window shows.
    const QImage& Image() const { return image_; }

    /// The picture with what the view knows of it (the mapping, the points where each person
    /// was drawn), to be put back later as it was.
    struct Picture {
        ArenaMapping mapping;
        QImage image;
        std::vector<std::int32_t> cacheX;
        std::vector<std::int32_t> cacheY;
        std::vector<bool> shown;
        std::vector<std::optional<QPoint>> marker;
    };
    Picture SavePicture() const;
    /// Puts back a picture saved from this view; all of it is changed.
    void RestorePicture(const Picture& picture);

    /// Gives the image a new size, keeping what is drawn at the same pixels; new area is the
    /// window's grey. The mapping stays until the next scene set-up.
    void Resize(QSize clientSize);

    /// The person, Active or Inactive, whose screen point is nearest to `pixel` and no more than
    /// 10 pixels from it (a person's width, where the zoom draws persons larger); the lower
    /// index wins a tie.
    std::optional<int> PersonAt(QPoint pixel) const;

    const ArenaMapping& Mapping() const { return mapping_; }

    /// Where person i was last drawn (Active persons only).
    QPoint CachedPoint(int i) const;
    /// The persons of the table at the last set-up, whose points the view caches.
    int PersonCount() const { return static_cast<int>(cacheX_.size()); }
    /// True when Active person i's circle is on the picture at its cached point: it has been
    /// drawn since the last scene set-up.
    bool Shown(int i) const;

    /// True when pixels changed since the last TakeChangedRegion.
    bool HasChanges() const { return !changed_.Empty(); }

    /// The pixels changed since the last call, in tiles of 16 by 16 pixels; clears them.
    QRegion TakeChangedRegion();

  private:
    void PrepareArena(QSize clientSize);
    bool HasLayout() const;
    /// Paints `image` as the arena is without persons: the window's grey, the arena's white and
    /// the layout, at the current mapping.
    void PaintEmptyArena(QImage& image) const;
    void SetDrawable();
    void DrawObstaclesAndCacheActive();
    void DrawPersonsAsTheyStand();
    std::optional<QRect> CoveredBox(QPoint centre, const FigureStamp& stamp) const;
    /// A figure outlined in `pen`, white inside; EraseFigure paints all of it white, or the
    /// layout where one is shown.
    void DrawFigure(QPoint centre, const FigureStamp& stamp, QRgb pen);
    void EraseFigure(QPoint centre, const FigureStamp& stamp);
    /// True when the picture holds every pixel DrawFigure would paint: drawing it changes none.
    bool FigureShown(QPoint centre, const FigureStamp& stamp, QRgb pen) const;
    void DrawMarker(int i);

    const PersonTable& table_;
    bool trailsOn_ = false;
    ArenaViewport viewport_;
    ArenaMapping mapping_;
    FigureSizes figures_;
    const FigureStamp* personStamp_ = nullptr;  ///< the stamps of figures_, set with the mapping
    const FigureStamp* markerStamp_ = nullptr;
    const FigureStamp* trailStamp_ = nullptr;
    bool walkersShown_ = false;  ///< the picture shows the Active persons: a step drew them
    QImage image_;
    const SceneLayout* layout_ = nullptr;
    QImage background_;  ///< the arena with the layout, what erasing paints back; none without
    QRect drawable_;     ///< the pixels figures may cover
    /// True when person i has a cached screen point: a person of the table at the last set-up.
    bool IsCached(int i) const;

    std::vector<std::int32_t> cacheX_;  ///< the screen point of each person, set at the set-up
    std::vector<std::int32_t> cacheY_;
    std::vector<bool> shown_;                    ///< drawn since the set-up, of each person cached
    std::vector<std::optional<QPoint>> marker_;  ///< where each destination marker was drawn
    /// The changed tiles' last mark when each marker was last drawn or found whole: a marker
    /// nothing was drawn over since is on the picture as it was drawn, and is not drawn again.
    std::vector<std::uint64_t> markerDrawn_;
    DirtyTiles changed_;
};

/// Paints the inside of a person's circle of half size `halfSize` around `centre` (pixels),
/// every pixel within its outline, in `colour`: the fill of colour by signal, over the picture.
void FillPersonInside(QPainter& painter, QPoint centre, int halfSize, const QColor& colour);

/// The pixels FillPersonInside paints around `centre`, as a rectangle.
QRect PersonInsideBox(QPoint centre, int halfSize);

/// The scene set-up: puts the scene's persons at their starting state (obstacles scattered at
/// random, Active persons at their initial place and heading) and draws it afresh on `view`,
/// which must draw from `scene.table`. Every set-up of the window goes through here; a
/// headless run sets up with RunScene and draws it with RunPicture::DrawSetUp.
void SceneSetUp(Scene& scene, ArenaView& view, QSize clientSize);

}  // namespace vandro
