#pragma once
// A picture of a headless run: the scene drawn by the arena view onto an offscreen image, as
// the window draws it, with colour by signal painted over it when asked for. Needs no display;
// without colouring, no application object either.

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <optional>
#include <string>
#include <vector>

#include "model/scene.h"
#include "model/step_observers.h"
#include "view/arena_view.h"
#include "view/fonts_for_drawing.h"
#include "view/signal_colouring.h"

namespace vandro {

struct RunPictureOptions {
    QSize size{1080, 800};  ///< the image, as a client area: an 80-pixel margin, then the arena
    bool trailsOn = false;  ///< leave a dot behind each person at every step
    ColourSignal colourBy = ColourSignal::None;  ///< fills the circles, with a legend
    ColourRange colourRange = ColourRange::Fixed;
};

/// Every colour a picture with `options` holds but for the legend's text: what a GIF keeps
/// exactly.
std::vector<QRgb> PictureColours(const RunPictureOptions& options);

/// The arena view of a run that the runner steps: it draws from the scene's table, which the
/// runner owns, the set-up at frame 0 and every step as their observer.
class RunPicture {
  public:
    /// With colouring, the legend's text needs Qt's fonts: the picture makes an application
    /// object on the offscreen platform while it lives, unless there is one.
    RunPicture(const Scene& scene, const RunPictureOptions& options);

    /// Draws the scene afresh as its table stands once the run has set it up (or, resumed, as
    /// stored), as RUN draws a set-up, in the view the window first shows it in (StartViewport),
    /// and starts the colouring's run afresh: the frame hook calls it with frame 0 (RunScene).
    void DrawSetUp();

    StepObserver& Observer() { return observers_; }

    /// The picture as it stands: the arena, and over it the colouring and its legend. Without
    /// colouring, the arena view's own image.
    QImage Image() const;

    /// The picture encoded as a PNG file's bytes; empty when the encoder fails. The caller
    /// writes them, so that the file is written as every other output is.
    QByteArray EncodePng() const;

  private:
    std::optional<FontsForDrawing> fonts_;  ///< first: the view's font needs it
    const PersonTable& table_;
    ArenaView view_;
    LastStepSignals signals_;
    SignalColouring colouring_;
    StepObserverFanOut observers_;
    QSize size_;
};

}  // namespace vandro
