#pragma once
// What the video tests share: a folder of their own, frames that look like the arena's, and a
// limit on file sizes that makes writes fail half way.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"
#include "video/video_writer.h"

namespace vandro::testing {

// The colours the program draws with: white arena, grey window, black, red and green.
inline const std::vector<QRgb> kProgramColours = {
    qRgb(255, 255, 255), qRgb(160, 160, 164), qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 200, 100)};

// Frames like the arena's: a grey margin, a white field, and circles in the program's colours
// that move a few pixels a frame and leave dots behind, drawn without antialiasing.
inline std::vector<QImage> ArenaLikeFrames(QSize size, int count) {
    std::vector<QImage> frames;
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(160, 160, 164));
    QPainter(&picture).fillRect(QRect(20, 0, size.width() - 20, size.height()), Qt::white);
    for (int k = 0; k < count; ++k) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int p = 0; p < 4; ++p) {
            painter.setPen(QPen(QColor::fromRgb(kProgramColours[2 + p % 3]), 2));
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPoint(30 + 3 * k + 20 * p, 20 + 2 * k + 25 * p), 5, 5);
            painter.drawPoint(28 + 3 * k + 20 * p, 20 + 25 * p);
        }
        frames.push_back(picture.copy());
    }
    return frames;
}

// While it lives, no file of the process grows past `bytes`: a write beyond fails with
// EFBIG ("File too large") instead of ending the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
};

// Frames of noise, which no encoder can shrink: a few of them pass a small size limit.
inline QImage NoiseFrame(QSize size, unsigned seed) {
    QImage frame(size, QImage::Format_RGB32);
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            state = state * 1664525u + 1013904223u;  // a plain linear congruential step
            row[x] = state | 0xff000000u;
        }
    }
    return frame;
}

class VideoFolderTest : public ::testing::Test {
  protected:
    // Writes the frames as one video and finishes it.
    void Write(const std::filesystem::path& path, const std::vector<QImage>& frames,
               int fps = 30) const {
        VideoWriter writer(path, VideoSettings{frames.front().size(), fps, kProgramColours});
        for (const QImage& frame : frames) writer.WriteFrame(frame);
        EXPECT_EQ(writer.FramesWritten(), static_cast<std::int64_t>(frames.size()));
        writer.Finish();
    }

    // The names in the test's folder, hidden ones included, in order.
    std::vector<std::string> FolderNames() const { return temporary_.Names(); }

    TemporaryFolder temporary_;
    const std::filesystem::path& folder_ = temporary_.Path();
};

}  // namespace vandro::testing
