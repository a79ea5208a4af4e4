#include "view/run_picture.h"

#include <QBuffer>

namespace vandro {

RunPicture::RunPicture(const Scene& scene, const RunPictureOptions& options)
    : view_(scene.table), size_(options.size) {
    view_.SetTrailsOn(options.trailsOn);
}

void RunPicture::DrawSetUp() { view_.DrawScene(size_); }

QByteArray RunPicture::EncodePng() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!view_.Image().save(&buffer, "PNG")) return {};
    return bytes;
}

}  // namespace vandro
