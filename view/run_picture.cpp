#include "view/run_picture.h"

namespace vandro {

RunPicture::RunPicture(const Scene& scene, const RunPictureOptions& options)
    : view_(scene.table), size_(options.size) {
    view_.SetTrailsOn(options.trailsOn);
}

void RunPicture::SetUp(Scene& scene, bool resume) {
    if (resume) {
        view_.DrawScene(size_);
    } else {
        SceneSetUp(scene, view_, size_);  // Active persons to their start, obstacles scattered
    }
}

bool RunPicture::WritePng(const std::string& path) const {
    return view_.Image().save(QString::fromStdString(path), "PNG");
}

}  // namespace vandro
