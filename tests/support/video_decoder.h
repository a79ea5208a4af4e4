#pragma once
// Reading a written video back with FFmpeg's libraries, as a player would: the frames as
// pictures, their times, and the size and rate the file declares.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vandro::testing {

struct DecodedVideo {
    std::string codec;               ///< the stream's codec, "h264" or "gif"
    QSize size;                      ///< the stream's width and height
    double declaredRate = 0.0;       ///< frames a second the stream declares; 0 when none
    std::vector<double> frameTimes;  ///< seconds, one entry a decoded frame
};

/// Decodes every frame of the video at `path`, giving each one to `onFrame` (may be empty)
/// as a Format_RGB32 picture with its index. Throws std::runtime_error when the file cannot
/// be opened or decoded.
DecodedVideo DecodeVideo(const std::filesystem::path& path,
                         const std::function<void(int, const QImage&)>& onFrame = {});

/// Pixels in which two pictures of one size differ in any of red, green or blue.
std::int64_t DifferingPixels(const QImage& a, const QImage& b);

/// The mean over all pixels and channels of |a - b|, in levels of 0 to 255.
double MeanAbsoluteDifference(const QImage& a, const QImage& b);

}  // namespace vandro::testing
