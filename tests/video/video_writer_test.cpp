// The video writer: files read back with FFmpeg's decoders, as a player reads them.

#include "video/video_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/video_decoder.h"
#include "video/video_error.h"
#include "video_test_folder.h"

namespace vandro {
namespace {

namespace fs = std::filesystem;
using testing::ArenaLikeFrames;
using testing::DecodedVideo;
using testing::DecodeVideo;
using testing::DifferingPixels;
using testing::kProgramColours;
using testing::MeanAbsoluteDifference;
using VideoWriterTest = testing::VideoFolderTest;

// The extension is what follows the last dot of the name, so "run.gif.txt" is refused although
// .gif occurs in it. A bare "mp4" has no dot, and a name that is just ".gif" counts as having no
// extension.
TEST(VideoFormat, ChosenByTheExtensionInAnyCase) {
    EXPECT_EQ(VideoFormatOf("run.mp4"), VideoFormat::Mp4);
    EXPECT_EQ(VideoFormatOf("dir.x/RUN.MP4"), VideoFormat::Mp4);
    EXPECT_EQ(VideoFormatOf("run.Gif"), VideoFormat::Gif);
    for (const char* name : {"run.mov", "run.gif.txt", "mp4", "run.", "run", ".gif"}) {
        EXPECT_EQ(VideoFormatOf(name), std::nullopt) << name;
    }
}

struct SettingsCase {
    VideoFormat format;
    QSize size;
    int fps;
    const char* problem;  ///< the start of the message; nullptr for none
};

// The accepted rows sit on the limits, such as 81x1 at 1 frame a second and 10000x10000 at 50, and
// the refused ones lie just past them. 1080x1 breaks two MP4 rules, the lower bound of 2 and the
// even height, and must be reported for its range.
TEST(VideoSettings, OutOfRangeSettingsAreNamed) {
    const SettingsCase cases[] = {
        {VideoFormat::Mp4, {1080, 800}, 30, nullptr},
        {VideoFormat::Gif, {81, 1}, 1, nullptr},
        {VideoFormat::Gif, {10000, 10000}, 50, nullptr},
        {VideoFormat::Mp4, {1081, 800}, 30, "an MP4 video needs an even width and height"},
        {VideoFormat::Mp4, {1080, 1}, 30, "a video is 2 to 10000 pixels each way, not 1080x1"},
        {VideoFormat::Gif, {10001, 10}, 30, "a video is 1 to 10000 pixels each way"},
        {VideoFormat::Gif, {0, 10}, 30, "a video is 1 to 10000 pixels each way"},
        {VideoFormat::Gif, {100, 100}, 0, "a video has 1 to 50 frames a second, not 0"},
        {VideoFormat::Mp4, {100, 100}, 51, "a video has 1 to 50 frames a second, not 51"},
    };
    for (const SettingsCase& c : cases) {
        const auto problem = VideoSettingsProblem(c.format, VideoSettings{c.size, c.fps, {}});
        if (c.problem == nullptr) {
            EXPECT_EQ(problem, std::nullopt);
        } else {
            ASSERT_TRUE(problem.has_value()) << c.problem;
            // Searching backwards from position 0 can match at the very start or not at all, so
            // this is a "begins with" check that leaves the rest of the message free.
            EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
        }
    }
    // MP4 rounds an odd side down to the even number below it, while GIF keeps the size as it is.
    EXPECT_EQ(EncodableFrameSize(VideoFormat::Mp4, {1081, 801}), QSize(1080, 800));
    EXPECT_EQ(EncodableFrameSize(VideoFormat::Gif, {1081, 801}), QSize(1081, 801));
}

// Exactness is possible because these frames are drawn without antialiasing in the very colours
// that Write passes as the settings' colours. The odd size, 201x151, is one that an MP4 could not
// take.
TEST_F(VideoWriterTest, GifHoldsEveryFrameExactlyAtItsTime) {
    const std::vector<QImage> frames = ArenaLikeFrames({201, 151}, 14);
    Write(folder_ / "run.gif", frames);

    std::vector<std::int64_t> differing;
    const DecodedVideo video = DecodeVideo(folder_ / "run.gif", [&](int k, const QImage& got) {
        differing.push_back(DifferingPixels(got, frames[static_cast<std::size_t>(k)]));
    });
    EXPECT_EQ(video.codec, "gif");
    EXPECT_EQ(video.size, QSize(201, 151));
    ASSERT_EQ(video.frameTimes.size(), frames.size());
    EXPECT_EQ(differing, std::vector<std::int64_t>(frames.size(), 0));
    // Delays are whole hundredths: each frame is due within half of one of k / 30 s.
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // Frame 2 is due at 0.0667 s and must be stored as 0.07. A fixed delay of 3 hundredths
        // would put it at 0.06, already 0.0067 off, so the delays have to follow the running time
        // and not repeat one rounded value.
        EXPECT_NEAR(video.frameTimes[k], static_cast<double>(k) / 30.0, 0.005) << k;
    }
}

TEST_F(VideoWriterTest, GifShowsAnyOtherColourAsTheNearestCubeColour) {
    QImage frame(40, 30, QImage::Format_RGB32);
    frame.fill(QColor(10, 250, 120));
    frame.setPixel(3, 3, qRgb(0, 200, 100));  // a program colour stays itself
    Write(folder_ / "other.gif", {frame});
    QImage got;
    DecodeVideo(folder_ / "other.gif", [&](int, const QImage& picture) { got = picture; });
    ASSERT_FALSE(got.isNull());
    // The cube's levels lie 51 apart here: 10 goes to 0, 250 to 255, and 120 to 102, which is 18
    // away where 153 is 33 away. The mask drops the alpha byte from the comparison.
    EXPECT_EQ(got.pixel(10, 10) & 0xffffff, qRgb(0, 255, 102) & 0xffffff);
    EXPECT_EQ(got.pixel(3, 3) & 0xffffff, qRgb(0, 200, 100) & 0xffffff);
}

TEST_F(VideoWriterTest, Mp4MatchesTheFramesWithinTheCodecsError) {
    const std::vector<QImage> frames = ArenaLikeFrames({320, 240}, 14);
    {
        VideoWriter writer(folder_ / "run.mp4", VideoSettings{{320, 240}, 30, {}});
        EXPECT_EQ(writer.EncoderName(), "libx264");  // Debian's libavcodec has it
        for (const QImage& frame : frames) writer.WriteFrame(frame);
        writer.Finish();
    }
    std::vector<double> errors;
    const DecodedVideo video = DecodeVideo(folder_ / "run.mp4", [&](int k, const QImage& got) {
        errors.push_back(MeanAbsoluteDifference(got, frames[static_cast<std::size_t>(k)]));
    });
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.size, QSize(320, 240));
    EXPECT_DOUBLE_EQ(video.declaredRate, 30.0);
    ASSERT_EQ(video.frameTimes.size(), frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
        EXPECT_NEAR(video.frameTimes[k], static_cast<double>(k) / 30.0, 1e-6) << k;
        EXPECT_LT(errors[k], 3.0) << k;  // grey levels, mean over pixels and channels
    }
}

TEST_F(VideoWriterTest, FrameRateIsSettable) {
    const std::vector<QImage> frames = ArenaLikeFrames({64, 48}, 5);
    for (const char* name : {"slow.gif", "slow.mp4"}) {
        Write(folder_ / name, frames, 10);
        const DecodedVideo video = DecodeVideo(folder_ / name);
        ASSERT_EQ(video.frameTimes.size(), frames.size()) << name;
        // The fifth frame, k = 4, is due at 4 / 10 = 0.4 s. A tenth of a second is a whole number
        // of GIF hundredths, so the tight tolerance holds for both formats.
        EXPECT_NEAR(video.frameTimes.back(), 0.4, 1e-6) << name;
    }
    EXPECT_DOUBLE_EQ(DecodeVideo(folder_ / "slow.mp4").declaredRate, 10.0);
}

TEST_F(VideoWriterTest, NameComesOnlyWithTheFinishedFile) {
    const std::vector<QImage> frames = ArenaLikeFrames({64, 48}, 3);
    std::ofstream(folder_ / "kept.gif") << "an older file";
    {
        VideoWriter writer(folder_ / "kept.gif", VideoSettings{{64, 48}, 30, kProgramColours});
        writer.WriteFrame(frames[0]);
        // Read while the writer is open and already holds a frame: the older file must stay
        // readable under its name until Finish replaces it.
        std::ifstream old(folder_ / "kept.gif");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "an older file");
        writer.Finish();
    }
    EXPECT_EQ(DecodeVideo(folder_ / "kept.gif").frameTimes.size(), 1u);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"kept.gif"});

    // Without Finish the destructor has to discard the unfinished video, so the folder must again
    // hold nothing but the file kept from above.
    for (const char* name : {"dropped.gif", "dropped.mp4"}) {
        VideoWriter writer(folder_ / name, VideoSettings{{64, 48}, 30, kProgramColours});
        for (const QImage& frame : frames) writer.WriteFrame(frame);
    }  // destroyed without Finish
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"kept.gif"});
}

TEST_F(VideoWriterTest, BadNamesAndSettingsFailBeforeAnyFile) {
    std::ofstream(folder_ / "plain.txt") << "x";
    // A folder whose name ends in .gif passes the extension check, so the refusal has to come from
    // what is on the disk.
    fs::create_directory(folder_ / "sub.gif");
    const VideoSettings fine{{64, 48}, 30, {}};
    const struct {
        fs::path path;
        VideoSettings settings;
        const char* message;
    } cases[] = {
        {folder_ / "run.avi", fine, "not a video name: the name must end in .mp4 or .gif"},
        {folder_ / "run.mp4", {{65, 48}, 30, {}}, "an MP4 video needs an even width and height"},
        {folder_ / "no/such/run.gif", fine, "cannot create the file (No such file or directory)"},
        {folder_ / "plain.txt/run.gif", fine, "cannot create the file (Not a directory)"},
        {folder_ / "sub.gif", fine, "is a folder"},
    };
    for (const auto& c : cases) {
        try {
            // The constructor itself must throw: no frame is written here, and reaching the next
            // statement counts as a failure.
            VideoWriter writer(c.path, c.settings);
            ADD_FAILURE() << c.path << " was opened";
        } catch (const VideoError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"plain.txt", "sub.gif"}));
    EXPECT_TRUE(fs::is_empty(folder_ / "sub.gif"));
}

// A pipe cannot be seeked in: the video is written straight into it, an MP4 in fragments that
// each carry their index, and what comes out of the pipe plays whole.
TEST_F(VideoWriterTest, AVideoOntoAPipeStreamsAndPlays) {
    const std::vector<QImage> frames = ArenaLikeFrames({64, 48}, 12);
    for (const char* name : {"pipe.mp4", "pipe.gif"}) {
        const fs::path pipe = folder_ / name;
        const fs::path copy = folder_ / (std::string("copy-") + name);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        // The pipe needs a reader on another thread, since opening it for writing waits for a
        // reader and a full pipe blocks the writer. The lambda holds references to this round's
        // paths, so the thread must be joined before the round ends.
        std::thread reader([&] {
            std::ifstream in(pipe, std::ios::binary);
            std::ofstream(copy, std::ios::binary) << in.rdbuf();
        });
        Write(pipe, frames);
        // The writer inside Write is gone by now and its end of the pipe closed, which gives the
        // reader its end of file. Joining also makes sure that the copy is flushed and closed
        // before it is decoded.
        reader.join();
        // The finished video must not take the pipe's place under its name, as it does with an
        // ordinary older file.
        EXPECT_TRUE(fs::is_fifo(pipe)) << name;
        EXPECT_EQ(DecodeVideo(copy).frameTimes.size(), frames.size()) << name;
    }
}

TEST_F(VideoWriterTest, FrameOfAnotherSizeIsRefused) {
    // The width matches and the height is 2 pixels off, so comparing widths alone would let the
    // frame through.
    VideoWriter writer(folder_ / "run.gif", VideoSettings{{64, 48}, 30, {}});
    EXPECT_THROW(writer.WriteFrame(QImage(64, 50, QImage::Format_RGB32)), VideoError);
}

// A write that fails half way, here at a limit on the size of the process's files, throws
// with the system's reason and leaves nothing, under the name or beside it.
TEST_F(VideoWriterTest, FailedWriteLeavesNoFile) {
    // Declared before the writers so that it outlasts them. A noise frame has 320 x 240 = 76,800
    // pixels, and 60 of them go far past 200,000 bytes in either format.
    const testing::FileSizeLimit limit(200'000);
    for (const char* name : {"big.gif", "big.mp4"}) {
        // Stays empty if nothing throws, so a write that wrongly succeeds fails the comparison
        // below. Both WriteFrame and Finish are inside the try, as the error may surface in
        // either.
        std::string message;
        try {
            VideoWriter writer(folder_ / name, VideoSettings{{320, 240}, 30, kProgramColours});
            for (unsigned k = 0; k < 60; ++k) writer.WriteFrame(testing::NoiseFrame({320, 240}, k));
            writer.Finish();
        } catch (const VideoError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "cannot be written (File too large)") << name;
        EXPECT_TRUE(FolderNames().empty()) << name;
    }
}

}  // namespace
}  // namespace vandro
