/*
 * Passes frames from the drawing thread to an encoding thread and collects the outcome. AddFrame
 * and EncodeQueued share the queue, the closing flag and the error under one mutex, and each wakes
 * the other through its own condition variable. The writer belongs to the worker until Finish has
 * joined it.
 */
#include "video/video_recorder.h"

#include <algorithm>
#include <utility>

#include "video/video_error.h"

namespace vandro {

// A queue length below 1 is raised to 1: with no room at all, AddFrame would wait until an error
// or closing.
VideoRecorder::VideoRecorder(const std::filesystem::path& path, const VideoSettings& settings,
                             int queueFrames)
    : path_(path),
      writer_(path, settings),
      queueFrames_(static_cast<std::size_t>(std::max(queueFrames, 1))),
      worker_([this] { EncodeQueued(); }) {}

VideoRecorder::~VideoRecorder() { Finish(); }

bool VideoRecorder::AddFrame(const QImage& frame) {
    // A deep copy, made before the lock: the worker owns its frame outright, and the caller's
    // image is never shared across the threads.
    QImage own = frame.copy();
    std::unique_lock lock(mutex_);
    frameTaken_.wait(
        lock, [this] { return queue_.size() < queueFrames_ || !error_.empty() || closing_; });
    if (!error_.empty() || closing_) return false;
    queue_.push_back(std::move(own));
    frameQueued_.notify_one();
    return true;
}

void VideoRecorder::EncodeQueued() {
    for (;;) {
        QImage frame;
        {
            std::unique_lock lock(mutex_);
            // Closing alone does not end the loop: frames still queued are taken first.
            frameQueued_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;  // closing, and everything is encoded
            frame = std::move(queue_.front());
            queue_.pop_front();
        }
        frameTaken_.notify_one();
        try {
            // Encoded with the mutex released, so AddFrame can queue further frames meanwhile.
            writer_.WriteFrame(frame);
        } catch (const VideoError& e) {
            const std::lock_guard lock(mutex_);
            error_ = e.what();
            queue_.clear();  // a waiting AddFrame returns false at once
            frameTaken_.notify_all();
            return;
        }
    }
}

RecordingResult VideoRecorder::Finish() {
    // Keeps the destructor from joining the worker again after an explicit Finish.
    if (finished_) return result_;
    finished_ = true;
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    frameQueued_.notify_one();
    worker_.join();
    // After the join no other thread touches the writer or the error, so both are read without the
    // lock.
    result_.frames = writer_.FramesWritten();
    result_.error = error_;
    if (result_.error.empty()) {
        try {
            writer_.Finish();
        } catch (const VideoError& e) {
            result_.error = e.what();
        }
    }
    return result_;
}

}  // namespace vandro
