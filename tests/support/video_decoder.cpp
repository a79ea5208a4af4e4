/*
 * Demuxes a video file, decodes one video stream of it into RGB pictures, and measures how far two
 * pictures differ. DecodeVideo sends that stream's packets to the decoder and takes out the frames
 * that are ready after each one, then drains the rest at the end. Negative FFmpeg results that go
 * through Check become exceptions, and the small owner structs release the FFmpeg objects on that
 * path as well as on a normal return.
 */
#include "tests/support/video_decoder.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace vandro::testing {
namespace {

// A failed open leaves the pointer null, which avformat_close_input accepts.
struct Demuxer {
    AVFormatContext* context = nullptr;
    ~Demuxer() { avformat_close_input(&context); }
};
struct Decoder {
    AVCodecContext* context = nullptr;
    ~Decoder() { avcodec_free_context(&context); }
};
// One packet and one frame serve the whole decode; toRgb stays null until the first picture is
// converted.
struct Buffers {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* toRgb = nullptr;
    ~Buffers() {
        sws_freeContext(toRgb);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

// Zero and positive results pass, so a stream index can be checked the same way as a status.
void Check(int result, const std::string& what) {
    if (result < 0) throw std::runtime_error(what + " failed: " + std::to_string(result));
}

QImage ToPicture(Buffers& buffers) {
    const AVFrame* f = buffers.frame;
    // The context is reused while frame size and pixel format stay the same and rebuilt when
    // either changes.
    buffers.toRgb = sws_getCachedContext(
        buffers.toRgb, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
        f->height, AV_PIX_FMT_RGB32, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (buffers.toRgb == nullptr) throw std::runtime_error("no colour conversion");
    QImage picture(f->width, f->height, QImage::Format_RGB32);
    std::uint8_t* planes[1] = {picture.bits()};
    const int strides[1] = {static_cast<int>(picture.bytesPerLine())};
    sws_scale(buffers.toRgb, f->data, f->linesize, 0, f->height, planes, strides);
    return picture;
}

}  // namespace

DecodedVideo DecodeVideo(const std::filesystem::path& path,
                         const std::function<void(int, const QImage&)>& onFrame) {
    Demuxer demuxer;
    Check(avformat_open_input(&demuxer.context, path.c_str(), nullptr, nullptr), "open");
    Check(avformat_find_stream_info(demuxer.context, nullptr), "stream info");
    const AVCodec* codec = nullptr;
    const int streamIndex =
        av_find_best_stream(demuxer.context, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    Check(streamIndex, "find stream");
    const AVStream* stream = demuxer.context->streams[streamIndex];

    Decoder decoder;
    decoder.context = avcodec_alloc_context3(codec);
    Check(avcodec_parameters_to_context(decoder.context, stream->codecpar), "parameters");
    Check(avcodec_open2(decoder.context, codec, nullptr), "open decoder");

    DecodedVideo video;
    video.codec = codec->name;
    video.size = QSize(stream->codecpar->width, stream->codecpar->height);
    // A zero denominator means the rate is unknown; dividing by it is avoided and declaredRate
    // stays 0.
    if (stream->avg_frame_rate.den != 0) video.declaredRate = av_q2d(stream->avg_frame_rate);

    Buffers buffers;
    // One packet may yield no frame or several, so this loops until the decoder wants more input
    // (EAGAIN) or is fully drained (EOF).
    const auto takeFrames = [&] {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.context, buffers.frame);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            Check(received, "decode");
            // Timestamps count in units of the stream's time base: 512 at 1/12800 is 0.04 seconds.
            video.frameTimes.push_back(static_cast<double>(buffers.frame->best_effort_timestamp) *
                                       av_q2d(stream->time_base));
            // The time is already stored, so size less one is this frame's index, 0 for the first.
            if (onFrame) onFrame(static_cast<int>(video.frameTimes.size()) - 1, ToPicture(buffers));
            av_frame_unref(buffers.frame);
        }
    };
    while (av_read_frame(demuxer.context, buffers.packet) >= 0) {
        if (buffers.packet->stream_index == streamIndex) {
            Check(avcodec_send_packet(decoder.context, buffers.packet), "send packet");
            takeFrames();
        }
        av_packet_unref(buffers.packet);
    }
    // A null packet starts draining; without it, frames the decoder still holds back for
    // reordering would be lost.
    Check(avcodec_send_packet(decoder.context, nullptr), "drain");
    takeFrames();
    return video;
}

std::int64_t DifferingPixels(const QImage& a, const QImage& b) {
    // One more than a's pixel count, which pictures of equal size cannot reach: 4 by 3 gives 13.
    if (a.size() != b.size()) return static_cast<std::int64_t>(a.width()) * a.height() + 1;
    std::int64_t count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        // The mask drops the top byte, which carries no colour in Format_RGB32.
        for (int x = 0; x < a.width(); ++x) count += (rowA[x] & 0xffffff) != (rowB[x] & 0xffffff);
    }
    return count;
}

// Both pictures must be 32-bit, of one size and not empty. A single red difference of 3 in a 2 by
// 1 picture gives 3 / 6 = 0.5.
double MeanAbsoluteDifference(const QImage& a, const QImage& b) {
    std::int64_t sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            sum += std::abs(qRed(rowA[x]) - qRed(rowB[x])) +
                   std::abs(qGreen(rowA[x]) - qGreen(rowB[x])) +
                   std::abs(qBlue(rowA[x]) - qBlue(rowB[x]));
        }
    }
    return static_cast<double>(sum) / (3.0 * a.width() * a.height());
}

}  // namespace vandro::testing
