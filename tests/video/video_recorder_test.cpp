// The recorder: frames queued on one thread, encoded on another, all of them in the file.

#include "video/video_recorder.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <vector>

#include "tests/support/video_decoder.h"
#include "video_test_folder.h"

namespace vandro {
namespace {

using testing::ArenaLikeFrames;
using testing::DecodeVideo;
using testing::DifferingPixels;
using testing::kProgramColours;
using VideoRecorderTest = testing::VideoFolderTest;

// The caller draws on into the one image it queued, as the arena view does: every frame must
// still reach the file as it was when queued.
TEST_F(VideoRecorderTest, EveryFrameArrivesAsItWasWhenQueued) {
    const std::vector<QImage> expected = ArenaLikeFrames({96, 72}, 40);
    {
        VideoRecorder recorder(folder_ / "run.gif", VideoSettings{{96, 72}, 30, kProgramColours},
                               2);
        QImage drawn(96, 72, QImage::Format_RGB32);
        for (const QImage& frame : expected) {
            QPainter(&drawn).drawImage(0, 0, frame);  // into the same image each time
            ASSERT_TRUE(recorder.AddFrame(drawn));
        }
        const RecordingResult result = recorder.Finish();
        EXPECT_EQ(result.frames, 40);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(recorder.Finish().frames, 40);  // asked again: the same answer
    }
    std::vector<std::int64_t> differing;
    const auto video = DecodeVideo(folder_ / "run.gif", [&](int k, const QImage& got) {
        differing.push_back(DifferingPixels(got, expected[static_cast<std::size_t>(k)]));
    });
    EXPECT_EQ(differing, std::vector<std::int64_t>(40, 0));
}

TEST_F(VideoRecorderTest, DestroyingItFinishesTheFile) {
    {
        VideoRecorder recorder(folder_ / "run.mp4", VideoSettings{{96, 72}, 30, {}});
        for (const QImage& frame : ArenaLikeFrames({96, 72}, 12)) recorder.AddFrame(frame);
    }
    EXPECT_EQ(DecodeVideo(folder_ / "run.mp4").frameTimes.size(), 12u);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"run.mp4"});
}

TEST_F(VideoRecorderTest, FailedEncodingStopsTheRecordingAndSaysWhy) {
    const testing::FileSizeLimit limit(100'000);
    VideoRecorder recorder(folder_ / "big.gif", VideoSettings{{320, 240}, 30, kProgramColours});
    bool refused = false;
    for (unsigned k = 0; k < 200 && !refused; ++k) {
        refused = !recorder.AddFrame(testing::NoiseFrame({320, 240}, k));
    }
    EXPECT_TRUE(refused);
    const RecordingResult result = recorder.Finish();
    EXPECT_EQ(result.error, "cannot be written (File too large)");
    EXPECT_TRUE(FolderNames().empty());
}

}  // namespace
}  // namespace vandro
