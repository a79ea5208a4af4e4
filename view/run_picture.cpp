#include "view/run_picture.h"

#include "view/app_state.h"
#include "view/arena_view.h"

namespace vandro {

RunPicture::RunPicture(const PersonTable& table, RandomGenerator random,
                       const RunPictureOptions& options)
    : state_(std::make_unique<AppState>(random)), view_(std::make_unique<ArenaView>(*state_)) {
    state_->table = table;
    state_->trailsOn = options.trailsOn;
    if (options.resume) {
        view_->SceneAsStored(options.size);
    } else {
        view_->SceneSetUp(options.size);  // Active persons to their start, obstacles scattered
    }
}

RunPicture::~RunPicture() = default;

PersonTable& RunPicture::Table() { return state_->table; }

RandomGenerator& RunPicture::Random() { return state_->random; }

StepObserver& RunPicture::Observer() { return *view_; }

const QImage& RunPicture::Image() const { return view_->Image(); }

bool RunPicture::WritePng(const std::string& path) const {
    return view_->Image().save(QString::fromStdString(path), "PNG");
}

}  // namespace vandro
