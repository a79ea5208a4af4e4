#pragma once
// Recording the window's run as a video: every picture the frame loop draws goes to a video
// recorder, which encodes it on its own thread, until the recording is stopped, the run is
// stopped or the recording is destroyed. It hangs off the frame loop's notifications and
// reads the arena's picture; it never touches the step.

#include <QImage>
#include <QObject>
#include <QSize>
#include <filesystem>
#include <memory>

#include "control/frame_loop.h"
#include "video/video_recorder.h"
#include "view/arena_view.h"

namespace vandro {

/// The video filters of the record dialog, as "description|pattern" pairs joined by ";;".
inline constexpr const char* kSaveVideoFilter = "MP4 video|*.mp4;;GIF animation|*.gif";

class RunRecording : public QObject {
    Q_OBJECT

  public:
    RunRecording(FrameLoop& loop, const ArenaView& view, QObject* parent = nullptr);
    /// A recording still going is finished, so its file is complete.
    ~RunRecording() override;

    /// Starts recording into `path` (.mp4 or .gif) at the arena's current size (less an odd
    /// last column or row for MP4), with the current picture as the first frame. Throws
    /// VideoError when the file cannot be made; nothing is recorded then.
    void Start(const std::filesystem::path& path);

    /// Ends the recording and finishes its file; emits `ended`. Nothing when not recording.
    void Stop();

    bool Recording() const { return recorder_ != nullptr; }

  signals:
    /// One more frame went to the video; `frames` counts them all.
    void frameRecorded(qint64 frames);
    /// The recording ended: stopped, by the run's stop, or by a failed write (`result` says).
    void ended(const QString& path, const vandro::RecordingResult& result);

  private:
    void PictureChanged();
    void SceneReset();
    void ResolveReset();
    void Record(const QImage& picture);

    FrameLoop& loop_;
    const ArenaView& view_;
    std::unique_ptr<VideoRecorder> recorder_;  ///< null when not recording
    QSize size_;                               ///< of every frame in the video
    qint64 frames_ = 0;
    bool resetPending_ = false;  ///< a scene reset came; whether the run goes on is not yet known
    QImage heldPicture_;         ///< the reset's picture, recorded if the run goes on
};

}  // namespace vandro
