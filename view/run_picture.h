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
/// runner owns, and is the observer of every step.
class RunPicture {
  public:
    RunPicture(const Scene& scene, const RunPictureOptions& options);

    /// The scene set-up drawn on the picture, as RUN does it; with `resume` the table is drawn
    /// as it stands, nothing reset.
    void SetUp(Scene& scene, bool resume);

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
