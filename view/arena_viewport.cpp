#include "view/arena_viewport.h"

#include <algorithm>
#include <cmath>

namespace vandro {
namespace {

// The arena's middle and its scales at the start view, as the mapping takes them.
struct ArenaFrame {
    double middleX;
    double middleY;
    double startScaleX;  ///< pixels per world unit at zoom 1
    double startScaleY;
};

ArenaFrame FrameOf(QSize client) {
    const int width = client.width() - kArenaLeft;
    const int height = client.height() - kArenaTop;
    return {static_cast<double>(width / 2 + kArenaLeft),
            static_cast<double>(height / 2 + kArenaTop), static_cast<double>(width) / kWorldWidth,
            static_cast<double>(height) / kWorldHeight};
}

double LimitedZoom(double zoom) {
    if (!(zoom > kMinZoom)) return kMinZoom;  // NaN included
    return std::min(zoom, kMaxZoom);
}

bool Usable(double x, double y) {
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= kFitReach &&
           std::fabs(y) <= kFitReach;
}

// The smallest box holding the world rectangle and the points added to it.
struct Box {
    double left = -kWorldWidth / 2.0;
    double right = kWorldWidth / 2.0;
    double bottom = -kWorldHeight / 2.0;
    double top = kWorldHeight / 2.0;

    void Add(double x, double y) {
        if (!Usable(x, y)) return;
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    double Width() const { return right - left; }
    double Height() const { return top - bottom; }
};

// A fit's margin on each side, as a share of the scene's extent.
constexpr double kFitMargin = 0.02;

}  // namespace

ArenaViewport ZoomedAbout(const ArenaViewport& view, QSize client, QPointF pixel, double factor) {
    const ArenaFrame frame = FrameOf(client);
    ArenaViewport zoomed = view;
    zoomed.zoom = LimitedZoom(view.zoom * factor);
    if (!(frame.startScaleX > 0.0) || !(frame.startScaleY > 0.0)) return zoomed;
    // The offset of the pixel from the middle, in world units before and after.
    const double offsetX = pixel.x() - frame.middleX;
    const double offsetY = frame.middleY - pixel.y();
    const double before = 1.0 / view.zoom, after = 1.0 / zoomed.zoom;
    zoomed.focusX = view.focusX + offsetX * (before - after) / frame.startScaleX;
    zoomed.focusY = view.focusY + offsetY * (before - after) / frame.startScaleY;
    return zoomed;
}

ArenaViewport PannedBy(const ArenaViewport& view, QSize client, QPointF pixels) {
    const ArenaFrame frame = FrameOf(client);
    if (!(frame.startScaleX > 0.0) || !(frame.startScaleY > 0.0)) return view;
    ArenaViewport panned = view;
    // Screen y grows downwards, world y upwards.
    panned.focusX -= pixels.x() / (frame.startScaleX * view.zoom);
    panned.focusY += pixels.y() / (frame.startScaleY * view.zoom);
    return panned;
}

ArenaViewport FitViewport(const PersonTable& table) {
    Box box;
    for (const PersonRecord& p : table) {
        if (p.Activity != Activity::Active && p.Activity != Activity::Inactive) continue;
        box.Add(p.PosX, p.PosY);
        if (p.Activity == Activity::Active && p.SeekMode == SeekMode::SeekDestination)
            box.Add(p.DestX, p.DestY);
    }
    const Box world;
    if (box.Width() == world.Width() && box.Height() == world.Height()) return ArenaViewport{};
    const double width = box.Width() * (1.0 + 2.0 * kFitMargin);
    const double height = box.Height() * (1.0 + 2.0 * kFitMargin);
    ArenaViewport fit;
    fit.zoom = LimitedZoom(std::min(kWorldWidth / width, kWorldHeight / height));
    fit.focusX = (box.left + box.right) / 2.0;
    fit.focusY = (box.bottom + box.top) / 2.0;
    return fit;
}

ArenaViewport StartViewport(const PersonTable& table) {
    if (table.Count() <= kFilePersonCount) return ArenaViewport{};
    return FitViewport(table);
}

}  // namespace vandro
