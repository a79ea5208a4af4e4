#pragma once
// A picture of a headless run: the scene drawn by the arena view onto an offscreen image, as
// the window draws it. Needs no display and no application object.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <string>

#include "model/scene.h"
#include "view/arena_view.h"

namespace vandro {

struct RunPictureOptions {
    QSize size{1080, 800};  ///< the image, as a client area: an 80-pixel margin, then the arena
    bool trailsOn = false;  ///< leave a dot behind each person at every step
};

/// The arena view of a run that the runner steps: it draws from the scene's table, which the
/// runner owns, the set-up at frame 0 and every step as their observer.
class RunPicture {
  public:
    RunPicture(const Scene& scene, const RunPictureOptions& options);

    /// Draws the scene afresh as its table stands once the run has set it up (or, resumed, as
    /// stored), as RUN draws a set-up: the frame hook calls it with frame 0 (RunScene).
    void DrawSetUp();

    StepObserver& Observer() { return view_; }
    const QImage& Image() const { return view_.Image(); }

    /// The picture encoded as a PNG file's bytes; empty when the encoder fails. The caller
    /// writes them, so that the file is written as every other output is.
    QByteArray EncodePng() const;

  private:
    ArenaView view_;
    QSize size_;
};

}  // namespace vandro
