#pragma once
// A picture of a headless run: the scene drawn by the arena view onto an offscreen image, as
// the window draws it. Needs no display and no application object.

#include <QImage>
#include <QSize>
#include <memory>
#include <string>

#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/steer_step.h"

namespace vandro {

struct AppState;
class ArenaView;

struct RunPictureOptions {
    QSize size{1080, 800};  ///< the image, as a client area: an 80-pixel margin, then the arena
    bool trailsOn = false;  ///< leave a dot behind each person at every step
    bool resume = false;    ///< draw the table as stored instead of setting the scene up
};

/// Holds a copy of the table and the generator of a run, sets the scene up on them as RUN does
/// (or draws the table as stored when resuming), and draws every step taken with `Table()`,
/// `Random()` and `Observer()`.
class RunPicture {
  public:
    RunPicture(const PersonTable& table, RandomGenerator random, const RunPictureOptions& options);
    ~RunPicture();

    PersonTable& Table();
    RandomGenerator& Random();
    StepObserver& Observer();

    const QImage& Image() const;
    /// Writes the picture as a PNG; false when the file could not be written.
    bool WritePng(const std::string& path) const;

  private:
    std::unique_ptr<AppState> state_;
    std::unique_ptr<ArenaView> view_;
};

}  // namespace vandro
