#include "ui/run_recording.h"

#include <QPainter>

namespace vandro {
namespace {

// The picture at the video's size: a window made smaller or larger while recording keeps
// the top left where it was, and new area is the window's grey (as the arena view resizes).
QImage Fitted(const QImage& picture, QSize size) {
    if (picture.size() == size) return picture;
    QImage fitted(size, QImage::Format_RGB32);
    fitted.fill(kWindowGrey);
    QPainter(&fitted).drawImage(QPoint(0, 0), picture);
    return fitted;
}

}  // namespace

RunRecording::RunRecording(FrameLoop& loop, const ArenaView& view, QObject* parent)
    : QObject(parent), loop_(loop), view_(view) {
    connect(&loop_, &FrameLoop::pictureChanged, this, &RunRecording::PictureChanged);
    connect(&loop_, &FrameLoop::sceneReset, this, &RunRecording::SceneReset);
    // A step drawn after a reset tells that the run goes on, before its picture comes.
    connect(&loop_, &FrameLoop::stepped, this, [this] {
        if (resetPending_) ResolveReset();
    });
}

RunRecording::~RunRecording() = default;  // the recorder finishes its file

void RunRecording::Start(const std::filesystem::path& path) {
    Stop();
    const std::optional<VideoFormat> format = VideoFormatOf(path);
    const QSize size =
        format ? EncodableFrameSize(*format, view_.Image().size()) : view_.Image().size();
    // The frame loop draws 30 frames a second at most: the video plays them at that pace.
    constexpr int kFramesPerSecond = static_cast<int>(1'000'000'000 / kFrameNanoseconds);
    recorder_ = std::make_unique<VideoRecorder>(
        path, VideoSettings{size, kFramesPerSecond, ArenaColours()});
    size_ = size;
    frames_ = 0;
    resetPending_ = false;
    heldPicture_ = QImage();
    Record(view_.Image());
}

void RunRecording::Stop() {
    if (!recorder_) return;
    const std::unique_ptr<VideoRecorder> recorder = std::move(recorder_);
    const RecordingResult result = recorder->Finish();
    emit ended(QString::fromStdString(recorder->Path().string()), result);
}

void RunRecording::PictureChanged() {
    if (!recorder_) return;
    if (resetPending_) {
        heldPicture_ = view_.Image().copy();  // the set-up: the first frame of a new run, or none
        return;
    }
    Record(view_.Image());
}

// Every command that stops the run resets the scene, and so does RUN, which then runs: which
// of the two it was is known only once the command is over.
void RunRecording::SceneReset() {
    if (!recorder_) return;
    resetPending_ = true;
    heldPicture_ = QImage();
    QMetaObject::invokeMethod(this, &RunRecording::ResolveReset, Qt::QueuedConnection);
}

void RunRecording::ResolveReset() {
    if (!recorder_ || !resetPending_) return;
    resetPending_ = false;
    if (loop_.State() == RunState::Stopped) {
        Stop();  // the run was stopped: the picture of the reset scene is not part of it
        return;
    }
    if (!heldPicture_.isNull()) Record(heldPicture_);
    heldPicture_ = QImage();
}

void RunRecording::Record(const QImage& picture) {
    if (!recorder_->AddFrame(Fitted(picture, size_))) {
        Stop();  // encoding failed; the result says why
        return;
    }
    emit frameRecorded(++frames_);
}

}  // namespace vandro
