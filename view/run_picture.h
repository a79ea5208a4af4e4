#pragma once
// A picture of a run: the scene drawn by the arena view onto an offscreen image, stepped for a
// number of frames with the view watching. Needs no display and no application object.

#include <QImage>
#include <QSize>
#include <string>

#include "model/person_table.h"
#include "model/random_generator.h"

namespace vandro {

struct RunPictureOptions {
    int frames = 300;       ///< steps to run; 0 draws only the set-up scene
    QSize size{1080, 800};  ///< the image, as a client area: an 80-pixel margin, then the arena
    bool trailsOn = false;  ///< leave a dot behind each person at every step
    bool resume = false;    ///< start from the table as stored instead of setting it up
};

/// Runs `table` (a copy) for `options.frames` steps with `random`, drawn as the window draws it,
/// and returns the last frame's picture. Without `resume` the scene is set up first (Active
/// persons at their starting state, obstacles scattered with `random`), as RUN does; the steps
/// then move the persons exactly as the headless runner does with the same generator.
QImage RenderRun(const PersonTable& table, RandomGenerator random,
                 const RunPictureOptions& options);

/// RenderRun, written as a PNG to `pngPath`. Returns false when the file could not be written.
bool WriteRunPicture(const PersonTable& table, RandomGenerator random,
                     const RunPictureOptions& options, const std::string& pngPath);

}  // namespace vandro
