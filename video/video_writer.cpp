#include "video/video_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/output_file.h"
#include "video/gif_palette.h"
#include "video/video_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

namespace vandro {
namespace {

// A GIF's delays are hundredths of a second: its time stamps count them.
constexpr AVRational kGifTimeBase{1, 100};

// The H.264 encoder's settings: fast enough to keep up with the window's frames on a worker
// thread, at a quality where the arena's thin outlines stay sharp (a lower factor is better).
constexpr const char* kX264Preset = "veryfast";
constexpr const char* kX264QualityFactor = "20";

// Bytes the muxer gathers before handing them to the file.
constexpr int kIoBufferBytes = 64 * 1024;

std::string LibraryErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct MuxerFree {
    void operator()(AVFormatContext* m) const { avformat_free_context(m); }
};
struct IoFree {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// The muxer writes through these into the output's descriptor, so the file is ours to
// create, sync and name. A pipe or a device cannot be seeked in: the muxer is told so.
struct FileSink {
    int fd = -1;
    bool seekable = true;
    int error = 0;  ///< errno of the first failed write or seek
};

int WriteToSink(void* opaque, std::uint8_t* data, int size) {
    auto* sink = static_cast<FileSink*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(sink->fd, data + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing without an error: the disk is full.
            if (sink->error == 0) sink->error = n < 0 ? errno : ENOSPC;
            return AVERROR(sink->error);
        }
        done += static_cast<int>(n);
    }
    return size;
}

std::int64_t SeekInSink(void* opaque, std::int64_t offset, int whence) {
    auto* sink = static_cast<FileSink*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        if (::fstat(sink->fd, &info) != 0) return AVERROR(errno);
        return info.st_size;
    }
    const off_t at = ::lseek(sink->fd, offset, whence & ~AVSEEK_FORCE);
    if (at < 0) {
        if (sink->error == 0) sink->error = errno;
        return AVERROR(errno);
    }
    return at;
}

// FFmpeg's libraries report on stderr; the program says itself what went wrong.
void QuietLibraryLog() {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)quiet;
}

const AVCodec* FindEncoder(VideoFormat format) {
    if (format == VideoFormat::Gif) return avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) return x264;
    return avcodec_find_encoder(AV_CODEC_ID_H264);
}

}  // namespace

std::optional<VideoFormat> VideoFormatOf(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".mp4") return VideoFormat::Mp4;
    if (extension == ".gif") return VideoFormat::Gif;
    return std::nullopt;
}

std::optional<std::string> VideoSettingsProblem(VideoFormat format, const VideoSettings& settings) {
    const QSize size = settings.frameSize;
    const int least = format == VideoFormat::Mp4 ? 2 : 1;
    if (size.width() < least || size.height() < least || size.width() > kMaxVideoSide ||
        size.height() > kMaxVideoSide) {
        return "a video is " + std::to_string(least) + " to " + std::to_string(kMaxVideoSide) +
               " pixels each way, not " + std::to_string(size.width()) + "x" +
               std::to_string(size.height());
    }
    if (EncodableFrameSize(format, size) != size) {
        return "an MP4 video needs an even width and height, not " + std::to_string(size.width()) +
               "x" + std::to_string(size.height());
    }
    if (settings.framesPerSecond < kMinFramesPerSecond ||
        settings.framesPerSecond > kMaxFramesPerSecond) {
        return "a video has " + std::to_string(kMinFramesPerSecond) + " to " +
               std::to_string(kMaxFramesPerSecond) + " frames a second, not " +
               std::to_string(settings.framesPerSecond);
    }
    return std::nullopt;
}

QSize EncodableFrameSize(VideoFormat format, QSize size) {
    if (format == VideoFormat::Gif) return size;
    return QSize(size.width() & ~1, size.height() & ~1);
}

struct VideoWriter::Encoder {
    Encoder(const std::filesystem::path& path, VideoFormat format, const VideoSettings& settings);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    void OpenCodec();
    void OpenMuxer();
    void PrepareFrame();
    void FillFrame(const QImage& image, std::int64_t index);
    void Encode(const AVFrame* frame);
    void Check(int result, const char* what) const;
    void Finish();

    VideoFormat format;
    VideoSettings settings;
    // Destroyed from the bottom up: everything that writes goes before the file.
    std::optional<OutputFile> file;
    FileSink sink;
    std::unique_ptr<AVIOContext, IoFree> io;
    std::unique_ptr<AVFormatContext, MuxerFree> muxer;
    std::unique_ptr<AVCodecContext, CodecContextFree> codec;
    AVStream* stream = nullptr;  // owned by the muxer
    std::unique_ptr<SwsContext, ScalerFree> toYuv;
    std::optional<GifPalette> palette;
    std::unique_ptr<AVFrame, FrameFree> frame;
    std::unique_ptr<AVPacket, PacketFree> packet;
    bool headerWritten = false;
    bool trailerWritten = false;
};

VideoWriter::Encoder::Encoder(const std::filesystem::path& path, VideoFormat format_,
                              const VideoSettings& settings_)
    : format(format_), settings(settings_) {
    try {
        file.emplace(path.string());
    } catch (const OutputError& e) {
        throw VideoError(e.what());
    }
    sink.fd = file->Descriptor();
    sink.seekable = file->Seekable();
    OpenCodec();
    OpenMuxer();
    PrepareFrame();
}

VideoWriter::Encoder::~Encoder() {
    // Some muxers free what they hold only when writing the trailer; an abandoned video
    // writes it into the hidden file, which goes with the file.
    if (headerWritten && !trailerWritten) av_write_trailer(muxer.get());
}

void VideoWriter::Encoder::Check(int result, const char* what) const {
    if (result >= 0) return;
    // A failed write is told by its own cause ("No space left on device").
    const std::string reason =
        sink.error != 0 ? OutputErrorText(sink.error) : LibraryErrorText(result);
    throw VideoError(std::string(what) + " (" + reason + ")");
}

void VideoWriter::Encoder::OpenCodec() {
    const AVCodec* encoder = FindEncoder(format);
    if (encoder == nullptr) {
        throw VideoError(format == VideoFormat::Mp4
                             ? "the installed FFmpeg libraries have no H.264 encoder"
                             : "the installed FFmpeg libraries have no GIF encoder");
    }
    codec.reset(avcodec_alloc_context3(encoder));
    if (!codec) throw VideoError("out of memory");
    const int fps = settings.framesPerSecond;
    codec->width = settings.frameSize.width();
    codec->height = settings.frameSize.height();
    codec->framerate = AVRational{fps, 1};
    AVDictionary* options = nullptr;
    if (format == VideoFormat::Gif) {
        codec->pix_fmt = AV_PIX_FMT_PAL8;
        codec->time_base = kGifTimeBase;
    } else {
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->time_base = AVRational{1, fps};
        // The picture is turned into video colours with the SD matrix in the limited range
        // (swscale's default), and the file says so, so that players turn it back alike.
        codec->colorspace = AVCOL_SPC_SMPTE170M;
        codec->color_range = AVCOL_RANGE_MPEG;
        codec->color_primaries = AVCOL_PRI_BT709;
        codec->color_trc = AVCOL_TRC_IEC61966_2_1;
        av_dict_set(&options, "preset", kX264Preset, 0);
        av_dict_set(&options, "crf", kX264QualityFactor, 0);
    }
    // MP4 keeps the decoder's set-up in its header, not in the stream.
    if (format == VideoFormat::Mp4) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(codec.get(), encoder, &options);
    av_dict_free(&options);  // options another H.264 encoder does not know are left unused
    Check(opened, "the encoder cannot be opened");
}

void VideoWriter::Encoder::OpenMuxer() {
    AVFormatContext* raw = nullptr;
    const char* container = format == VideoFormat::Mp4 ? "mp4" : "gif";
    Check(avformat_alloc_output_context2(&raw, nullptr, container, nullptr),
          "the container cannot be made");
    muxer.reset(raw);

    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr) throw VideoError("out of memory");
    io.reset(avio_alloc_context(buffer, kIoBufferBytes, 1, &sink, nullptr, WriteToSink,
                                sink.seekable ? SeekInSink : nullptr));
    if (!io) {
        av_free(buffer);
        throw VideoError("out of memory");
    }
    io->seekable = sink.seekable ? AVIO_SEEKABLE_NORMAL : 0;
    muxer->pb = io.get();
    muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
    // An MP4 writes its index at the start once the rest is known; onto a pipe or standard
    // output it is cut into fragments that each carry their own, so it streams.
    AVDictionary* muxerOptions = nullptr;
    if (format == VideoFormat::Mp4 && !sink.seekable) {
        av_dict_set(&muxerOptions, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    }

    stream = avformat_new_stream(muxer.get(), nullptr);
    if (stream == nullptr) throw VideoError("out of memory");
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    Check(avcodec_parameters_from_context(stream->codecpar, codec.get()),
          "the container cannot be made");
    const int header = avformat_write_header(muxer.get(), &muxerOptions);
    av_dict_free(&muxerOptions);
    Check(header, "cannot be written");
    headerWritten = true;
}

void VideoWriter::Encoder::PrepareFrame() {
    frame.reset(av_frame_alloc());
    packet.reset(av_packet_alloc());
    if (!frame || !packet) throw VideoError("out of memory");
    frame->format = codec->pix_fmt;
    frame->width = codec->width;
    frame->height = codec->height;
    Check(av_frame_get_buffer(frame.get(), 0), "out of memory");
    if (format == VideoFormat::Gif) {
        palette.emplace(settings.exactColours);
    } else {
        // Same size both ways: only the colours change. Accurate rounding keeps white white.
        toYuv.reset(sws_getContext(codec->width, codec->height, AV_PIX_FMT_RGB32, codec->width,
                                   codec->height, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        if (!toYuv) throw VideoError("the colour conversion cannot be set up");
    }
}

void VideoWriter::Encoder::FillFrame(const QImage& image, std::int64_t index) {
    // The encoder may still hold the previous frame (the GIF encoder compares with it).
    Check(av_frame_make_writable(frame.get()), "out of memory");
    if (format == VideoFormat::Gif) {
        palette->MapFrame(image, frame->data[0], frame->linesize[0]);
        std::memcpy(frame->data[1], palette->Entries().data(), AVPALETTE_SIZE);
        // Rounded to the nearest hundredth: at 30 a second the delays go 3, 4, 3, 3, 4, 3 and
        // keep the pace on average.
        frame->pts = av_rescale(index, kGifTimeBase.den, settings.framesPerSecond);
    } else {
        const std::uint8_t* planes[1] = {image.constBits()};
        const int strides[1] = {static_cast<int>(image.bytesPerLine())};
        sws_scale(toYuv.get(), planes, strides, 0, codec->height, frame->data, frame->linesize);
        frame->pts = index;
    }
}

void VideoWriter::Encoder::Encode(const AVFrame* next) {
    Check(avcodec_send_frame(codec.get(), next), "cannot be encoded");
    for (;;) {
        const int received = avcodec_receive_packet(codec.get(), packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        Check(received, "cannot be encoded");
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        Check(av_interleaved_write_frame(muxer.get(), packet.get()), "cannot be written");
    }
}

void VideoWriter::Encoder::Finish() {
    Encode(nullptr);  // the encoder hands out the frames it held back
    trailerWritten = true;
    Check(av_write_trailer(muxer.get()), "cannot be written");
    avio_flush(io.get());
    Check(io->error, "cannot be written");
    try {
        file->Commit();
    } catch (const OutputError& e) {
        throw VideoError(e.what());
    }
}

VideoWriter::VideoWriter(const std::filesystem::path& path, const VideoSettings& settings) {
    QuietLibraryLog();
    const std::optional<VideoFormat> format = VideoFormatOf(path);
    if (!format) throw VideoError("not a video name: the name must end in .mp4 or .gif");
    if (const std::optional<std::string> problem = VideoSettingsProblem(*format, settings)) {
        throw VideoError(*problem);
    }
    encoder_ = std::make_unique<Encoder>(path, *format, settings);
    encoderName_ = encoder_->codec->codec->name;
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::WriteFrame(const QImage& frame) {
    if (!encoder_) throw VideoError("the video is closed");
    const QSize size = encoder_->settings.frameSize;
    if (frame.size() != size) {
        throw VideoError("a frame of " + std::to_string(frame.width()) + "x" +
                         std::to_string(frame.height()) + " pixels in a video of " +
                         std::to_string(size.width()) + "x" + std::to_string(size.height()));
    }
    const bool direct =
        frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32;
    const QImage image = direct ? frame : frame.convertToFormat(QImage::Format_RGB32);
    try {
        encoder_->FillFrame(image, frames_);
        encoder_->Encode(encoder_->frame.get());
    } catch (const VideoError&) {
        encoder_.reset();  // the unfinished file goes at once
        throw;
    }
    ++frames_;
}

void VideoWriter::Finish() {
    if (!encoder_) throw VideoError("the video is closed");
    // Whether it succeeds or not, the encoder and its file are done with.
    const std::unique_ptr<Encoder> encoder = std::move(encoder_);
    encoder->Finish();
}

std::int64_t VideoWriter::FramesWritten() const { return frames_; }

std::string VideoWriter::EncoderName() const { return encoderName_; }

}  // namespace vandro
