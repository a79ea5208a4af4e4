#pragma once
// Writing a run as a video through FFmpeg's libraries: H.264 in an MP4 container, or an
// animated GIF, chosen by the file's extension. Each frame is encoded as it comes, so memory
// stays the same however long the video is. The file is written beside its name and takes
// the name only when finished.

#include <QImage>
#include <QRgb>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vandro {

enum class VideoFormat {
    Mp4,  ///< H.264 (libx264 where the libraries have it), 4:2:0, in an MP4 container
    Gif,  ///< an animated GIF that loops, with a fixed palette
};

/// The format a file name asks for: ".mp4" or ".gif", in any case; nullopt for any other.
std::optional<VideoFormat> VideoFormatOf(const std::filesystem::path& path);

/// Frames per second: 30 unless asked otherwise. A GIF counts its delays in hundredths of a
/// second, and viewers slow delays under two of them down, hence the bound of 50.
inline constexpr int kDefaultFramesPerSecond = 30;
inline constexpr int kMinFramesPerSecond = 1;
inline constexpr int kMaxFramesPerSecond = 50;

/// The largest width or height of a video, in pixels.
inline constexpr int kMaxVideoSide = 10000;

struct VideoSettings {
    QSize frameSize;                                ///< pixels of every frame
    int framesPerSecond = kDefaultFramesPerSecond;  ///< 1 to 50
    /// Colours a GIF holds exactly (up to 40; the program's own); any other colour is shown
    /// as the nearest of a fixed colour cube. An MP4 ignores them.
    std::vector<QRgb> exactColours;
};

/// Why a video of `format` cannot be made with `settings`, or nullopt when it can: a side
/// from 1 (2 for MP4) to 10000 pixels, even for MP4 (its colour planes are halved), and 1 to
/// 50 frames per second.
std::optional<std::string> VideoSettingsProblem(VideoFormat format, const VideoSettings& settings);

/// The largest size not above `size` that a video of `format` takes: an MP4 drops an odd last
/// column and row.
QSize EncodableFrameSize(VideoFormat format, QSize size);

class VideoWriter {
  public:
    /// Opens a video at `path` in the format its extension names. Throws VideoError when the
    /// extension or the settings do not make a video, when no encoder is at hand, or when the
    /// file cannot be created; nothing is left on disk then.
    VideoWriter(const std::filesystem::path& path, const VideoSettings& settings);
    /// Without Finish, the unfinished file is removed and nothing comes under the name.
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    /// Encodes the next frame, shown for 1/fps s. `frame` has the settings' size; any format
    /// is taken, Format_RGB32 without a conversion. Throws VideoError when writing fails.
    void WriteFrame(const QImage& frame);

    /// Encodes what the encoder still holds, closes the file and gives it its name. Throws
    /// VideoError when that fails; the file is removed then.
    void Finish();

    /// Frames given to WriteFrame so far.
    std::int64_t FramesWritten() const;
    /// The encoder's name, for instance "libx264" or "gif".
    std::string EncoderName() const;

  private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder_;  ///< null once finished or failed
    std::string encoderName_;
    std::int64_t frames_ = 0;
};

}  // namespace vandro
