#pragma once
// A video recorded without holding up the thread that draws the frames: frames wait in a short
// queue that a worker thread encodes. Meant for the window, whose frame loop must keep its 30
// frames a second while recording.

#include <QImage>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "video/video_writer.h"

namespace vandro {

/// Frames the queue holds at most: about a quarter of a second at 30 frames a second, some
/// 28 MB at 1080 x 800. A fuller queue makes AddFrame wait, so memory stays bounded.
inline constexpr int kRecorderQueueFrames = 8;

struct RecordingResult {
    std::int64_t frames = 0;  ///< frames in the finished file
    std::string error;        ///< why the video was not finished; empty when it was
};

/// AddFrame and Finish are called from one thread, the one that draws the frames.
class VideoRecorder {
  public:
    /// Opens the video on the calling thread, so that a bad name or size fails at once with
    /// VideoError (nothing is left on disk then), and starts the worker.
    VideoRecorder(const std::filesystem::path& path, const VideoSettings& settings,
                  int queueFrames = kRecorderQueueFrames);
    /// Finishes the video when Finish was not called, so the file is complete.
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    /// Queues a copy of `frame` (of the settings' size) to be encoded, so the caller draws on
    /// into its image at once. Waits while the queue is full. False once encoding has failed:
    /// nothing more is recorded then, and Finish tells why.
    bool AddFrame(const QImage& frame);

    /// Waits until every queued frame is encoded, then finishes the file. On a failure the
    /// file is removed and the result says why. Later calls return the same result.
    RecordingResult Finish();

    const std::filesystem::path& Path() const { return path_; }

  private:
    void EncodeQueued();

    std::filesystem::path path_;
    VideoWriter writer_;
    const std::size_t queueFrames_;
    std::mutex mutex_;
    std::condition_variable frameQueued_;
    std::condition_variable frameTaken_;
    std::deque<QImage> queue_;  ///< guarded by mutex_
    bool closing_ = false;      ///< guarded by mutex_: no more frames come
    std::string error_;         ///< guarded by mutex_: the first failure
    bool finished_ = false;
    RecordingResult result_;
    std::thread worker_;  ///< last: starts once everything it uses is set up
};

}  // namespace vandro
