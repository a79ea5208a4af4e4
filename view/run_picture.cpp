#include "view/run_picture.h"

#include <memory>

#include "model/steer_step.h"
#include "view/app_state.h"
#include "view/arena_view.h"

namespace vandro {

QImage RenderRun(const PersonTable& table, RandomGenerator random,
                 const RunPictureOptions& options) {
    auto state = std::make_unique<AppState>(random);
    state->table = table;
    state->usedCount = CountUsed(state->table);
    state->trailsOn = options.trailsOn;
    ArenaView view(*state);
    if (options.resume) {
        view.SceneAsStored(options.size);
    } else {
        view.SceneSetUp(options.size);
    }
    for (int frame = 0; frame < options.frames; ++frame) {
        SteerStep(state->table, state->usedCount, state->random, &view);
    }
    return view.Image();
}

bool WriteRunPicture(const PersonTable& table, RandomGenerator random,
                     const RunPictureOptions& options, const std::string& pngPath) {
    const QImage image = RenderRun(table, random, options);
    return image.save(QString::fromStdString(pngPath), "PNG");
}

}  // namespace vandro
