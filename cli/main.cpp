// vandro-sim: runs Vandro scenes without a window. Argument parsing only; the commands
// themselves are in commands.cpp.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "cli/argument_checks.h"
#include "cli/commands.h"
#include "cli/measure_arguments.h"
#include "cli/scale_arguments.h"
#include "cli/sweep/sweep_arguments.h"
#include "model/scene.h"
#include "video/video_writer.h"
#include "view/colour_signals.h"

namespace {

using vandro::DecimalNumber;
using vandro::FileName;
using vandro::ParseDecimal;
using vandro::RunCommandOptions;

// The options of CLI11 are bound to these members by reference, so the object has to stay in place
// until the parse is over. Numbers and choices are kept as text, checked by their option's
// validator and converted in Main afterwards; names and flags go straight into `run`.
struct Arguments {
    RunCommandOptions run;
    // Stays empty when --size is not given, which leaves the width and height that
    // RunCommandOptions starts with.
    std::string pictureSize;                                            // run --size WxH
    std::string frames = "300";                                         // run --frames, decimal
    std::string seed;                                                   // run --seed, decimal
    std::string fps = std::to_string(vandro::kDefaultFramesPerSecond);  // run --fps, decimal
    std::string colourBy = "none";                                      // run --colour-by
    std::string colourRange = "fixed";                                  // run --colour-range
    std::string every = "1";                                            // run --every, decimal
    vandro::ScaleArguments runScale;
    std::string scene;   // dump, convert
    std::string json;    // build
    // One member can serve four commands because exactly one command is accepted in a call.
    std::string output;  // dump, build, convert, new; "-" for standard output
};

// A picture size "WxH": wider than the 80-pixel button column, at most 10000 pixels each way.
std::optional<std::pair<int, int>> ParsePictureSize(const std::string& text) {
    // Splits at the first x, so in "1080x800x2" the second part is "800x2" and is refused below
    // for what follows its number.
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    int width = 0, height = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto w = std::from_chars(begin, begin + x, width);
    const auto h = std::from_chars(begin + x + 1, end, height);
    // Each number must take up its whole part: "x800" has no width, "1080x" no height, and a
    // number too large for an int sets an error code. A minus sign does get through here and is
    // refused by the range test.
    if (w.ec != std::errc{} || w.ptr != begin + x || h.ec != std::errc{} || h.ptr != end) {
        return std::nullopt;
    }
    constexpr int kMaxPixels = 10000;
    // 80 is refused and 81 is the least width, as the validator's message says; change the limits
    // and that message together.
    if (width <= 80 || height < 1 || width > kMaxPixels || height > kMaxPixels) return std::nullopt;
    return std::pair{width, height};
}

// CLI11 takes an empty string as acceptance and anything else as the error to show. The check uses
// the same function that converts the value after the parse, so the two cannot disagree.
CLI::Validator PictureSize() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            if (ParsePictureSize(text)) return {};
            return "expected WIDTHxHEIGHT in pixels, width 81 to 10000, height 1 to 10000, not " +
                   text;
        },
        "WxH");
}

// Main dereferences the result of the same lookup after the parse, which relies on this check for
// a name given by the user and on "none" being a known name for the default.
CLI::Validator ColourSignalName() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            if (vandro::ColourSignalNamed(text)) return {};
            return "expected one of " + vandro::ColourSignalNameList() + ", not " + text;
        },
        "NAME");
}

// Adds the run command and binds its options to `args`. The seed's option is handed back through
// `seedOption` because Main has to know whether it was given at all, which the text alone is not
// asked.
CLI::App* AddRun(CLI::App& app, Arguments& args, CLI::Option*& seedOption) {
    CLI::App* run = app.add_subcommand("run", "Run a scene for a number of frames");
    run->add_option("scene", args.run.scene, "Scene file to run (.per, .json or .vsc)")->required();
    run->add_option(
           "--frames", args.frames,
           "Frames to step, at most " + std::to_string(vandro::kMaxRunFrames) + " (0 steps none)")
        ->check(DecimalNumber<std::int64_t>(0, vandro::kMaxRunFrames))
        ->type_name("N")
        ->capture_default_str();
    // No default is shown or stored, since without a seed the run is seeded from the clock. The
    // whole unsigned 64-bit range is accepted, 0 included, so no value is left to mean "not
    // given".
    seedOption =
        run->add_option("--seed", args.seed,
                        "Seed of the random generator; the same seed gives the same run "
                        "(default: from the clock)")
            ->check(DecimalNumber<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max()))
            ->type_name("N");
    run->add_flag("--no-noise", args.run.noNoise, "No random heading noise");
    run->add_flag("--resume", args.run.resume,
                  "Start from the table as stored, without putting the persons at their start");
    run->add_option("--trajectory", args.run.trajectory,
                    "Write frame,person,x,y,heading of every Active person and frame to a CSV "
                    "(- for standard output); by the name's end, to NumPy's .npy, to an SQLite "
                    "file that PedPy and JuPedSim read (.sqlite, .sqlite3, .db, metres) or to "
                    "PedPy's plain text (.txt, metres)")
        ->check(FileName());
    run->add_option("--signals", args.run.loopSignals,
                    "Write every Active person's loop values, side sums, speed, heading and "
                    "position after every step to a CSV (- for standard output), an .npy or an "
                    "SQLite file (with the trajectory)")
        ->check(FileName());
    // RunCommand writes a frame when its number divides by K without remainder: 25 frames with K =
    // 10 keep 0, 10 and 20, and the last frame, 25, is not among them. The video still takes every
    // frame.
    run->add_option("--every", args.every,
                    "The trajectory and the signals keep every K-th frame (frames 0, K, 2K, ...)")
        ->check(DecimalNumber<std::int64_t>(1, vandro::kMaxRunFrames))
        ->type_name("K")
        ->capture_default_str();
    args.runScale.AddTo(*run);
    run->add_option("--save", args.run.save,
                    "Write the final scene, as .json, .vsc or else a parameter file (- for "
                    "standard output, a parameter file)")
        ->check(FileName());
    run->add_option("--exits", args.run.exits,
                    "Write person,exit,frame,start_frame,travel_frames,travel_s,source of every "
                    "person that left through an exit to a CSV (- for standard output)")
        ->check(FileName());
    run->add_option("--png", args.run.png,
                    "Write a picture of the last frame, drawn as the window draws it")
        ->check(FileName());
    run->add_option("--video", args.run.video,
                    "Write every frame as a video, drawn as the window draws it: H.264 in an "
                    "MP4 (.mp4) or an animated GIF (.gif)")
        ->check(FileName());
    run->add_option("--fps", args.fps, "Frames a second of the video")
        ->check(DecimalNumber<int>(vandro::kMinFramesPerSecond, vandro::kMaxFramesPerSecond))
        ->type_name("N")
        ->capture_default_str();
    run->add_option("--size", args.pictureSize,
                    "Size of the picture and the video (default 1080x800)")
        ->check(PictureSize());
    run->add_flag("--trails", args.run.trails,
                  "The picture and the video show the trails of the whole run");
    run->add_option("--colour-by", args.colourBy,
                    "Fill the persons' circles of the picture and the video by a signal, with a "
                    "legend: " +
                        vandro::ColourSignalNameList() + " (crowding is AvoidProxIn; default none)")
        ->check(ColourSignalName());
    // The two words here are the ones Main tells apart; a third added to the list would be taken
    // as fixed until the conversion there knows it.
    run->add_option("--colour-range", args.colourRange,
                    "What the colours of --colour-by span: fixed, the signal's own range "
                    "(default), or run, the lowest to the highest value of the run so far")
        ->check(CLI::IsMember({"fixed", "run"}))
        ->type_name("fixed|run");
    return run;
}

// The runner's commands. main turns a lack of memory into a message.
int Main(int argc, char** argv) {
    // A reader that goes away (| head) and the file size limit (ulimit -f) would kill the
    // process at the write, losing every other output; ignored, they fail that write with EPIPE
    // or EFBIG, and the output that took it is reported like any other that fails.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    CLI::App app{
        "Runs Vandro scenes without a window.\n"
        "Exit status: 0 success, 1 an output could not be written, 2 bad input.",
        "vandro-sim"};
    app.set_version_flag("--version", VANDRO_VERSION);
    // Exactly one command must be given. The chain of tests at the end relies on this: it reaches
    // the last return without asking for `new` by name.
    app.require_subcommand(1);

    // Declared before the options and alive until the function returns, as the parse writes
    // through references into it.
    Arguments args;
    CLI::Option* seedOption = nullptr;
    CLI::App* run = AddRun(app, args, seedOption);

    CLI::App* dump = app.add_subcommand("dump", "Print a scene file as JSON");
    dump->add_option("scene", args.scene, "Scene file (.per, .json or .vsc)")->required();
    // Only dump can see this default, because build, convert and new require an output of their
    // own.
    args.output = "-";
    dump->add_option("-o,--output", args.output,
                     "JSON file to write (default - for standard output)")
        ->check(FileName());

    CLI::App* build = app.add_subcommand("build", "Make a parameter file from scene JSON");
    build->add_option("scene", args.json, "Scene JSON")->required();
    build->add_option("-o,--output", args.output, "Parameter file to write (- for standard output)")
        ->required()
        ->check(FileName());

    CLI::App* convert = app.add_subcommand(
        "convert", "Write a scene file in another form, chosen by the names' extensions");
    convert->add_option("input", args.scene, "Scene file to read (.per, .json or .vsc)")
        ->required();
    convert->add_option("output", args.output, "Scene file to write (.per, .json or .vsc)")
        ->required()
        ->check(FileName());

    CLI::App* check = app.add_subcommand(
        "check",
        "List every doubtful value of a scene: an Activity or a SeekMode outside its codes, a "
        "person sought outside the table, a JSON record without an Activity. Exit status 1 when "
        "there are some");
    check->add_option("scene", args.scene, "Scene file to check (.per, .json or .vsc)")->required();

    CLI::App* create = app.add_subcommand("new", "Write the default scene to a parameter file");
    create->add_option("output", args.output, "Parameter file to write (- for standard output)")
        ->required()
        ->check(FileName());

    // Both are built on the app before the parse and asked by Chosen() after it. A command group
    // added in this way also needs its test in the chain below, or its commands would end up in
    // NewCommand.
    vandro::SweepArguments sweeps(app);
    vandro::MeasureArguments measure(app);
    vandro::RefuseEmptyValues(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end with status 0; every other parse failure is bad input.
        const int status = app.exit(e);
        // app.exit has already printed the help, the version or the error. CLI11 has an exit code
        // for each kind of error; they are all folded into the one status for bad input.
        return status == 0 ? vandro::kExitSuccess : vandro::kExitBadInput;
    }

    if (*run) {
        // The dereference relies on the option's validator having accepted the same bounds, here
        // and for the frame rate and --every below. A bound changed in only one of the two places
        // could leave an empty optional here.
        args.run.frames = *ParseDecimal(args.frames, std::int64_t{0}, vandro::kMaxRunFrames);
        args.run.fps =
            *ParseDecimal(args.fps, vandro::kMinFramesPerSecond, vandro::kMaxFramesPerSecond);
        // Without the option the seed stays none and the generator is seeded from the clock; an
        // explicit --seed 0 is a seed like any other.
        if (*seedOption) {
            args.run.seed = ParseDecimal(args.seed, std::uint64_t{0},
                                         std::numeric_limits<std::uint64_t>::max());
        }
        // Empty text holds no x and gives none, so without --size the picture keeps its 1080x800.
        // A size that was given has passed the same function in its validator.
        if (const auto size = ParsePictureSize(args.pictureSize)) {
            std::tie(args.run.pngWidth, args.run.pngHeight) = *size;
        }
        args.run.colourBy = *vandro::ColourSignalNamed(args.colourBy);
        // The option's check lets through only "fixed" and "run", so whatever is not "run" is
        // fixed.
        args.run.colourRange =
            args.colourRange == "run" ? vandro::ColourRange::RunSoFar : vandro::ColourRange::Fixed;
        // Refused before the scene is read or an output opened. An explicit "--colour-by none"
        // passes, and --colour-range by itself is not refused, as it has nothing to colour.
        if (args.run.colourBy != vandro::ColourSignal::None && args.run.png.empty() &&
            args.run.video.empty()) {
            std::cerr << "--colour-by: colours the picture of --png or --video; neither is asked "
                         "for\n";
            return vandro::kExitBadInput;
        }
        // The lower bound of 1 matters beyond the message: RunCommand takes the frame number
        // modulo this value, and 0 would be a division by zero.
        args.run.every = *ParseDecimal(args.every, std::int64_t{1}, vandro::kMaxRunFrames);
        args.run.units = args.runScale.Units();
        const auto geometry = args.runScale.Geometry(std::cerr);
        // Geometry was given std::cerr for its reason, so only the status is left to return.
        if (!geometry) return vandro::kExitBadInput;
        // When this is empty, RunCommand uses the measurement geometry stored in the scene
        // instead.
        args.run.geometry = *geometry;
        // The bar is drawn only when standard error is a terminal, so a log it is redirected to
        // holds the messages alone.
        args.run.showProgress = ::isatty(STDERR_FILENO) == 1;
        return vandro::RunCommand(args.run, std::cerr);
    }
    // Each test asks whether the parse met that command. As only one can have been met, the order
    // of the tests does not affect the result.
    if (sweeps.Chosen()) return sweeps.Run(std::cerr);
    if (measure.Chosen()) return measure.Run(std::cerr);
    if (*dump) return vandro::DumpCommand(args.scene, args.output, std::cerr);
    if (*check) return vandro::CheckCommand(args.scene, std::cout, std::cerr);
    if (*build) return vandro::BuildCommand(args.json, args.output, std::cerr);
    if (*convert) return vandro::ConvertCommand(args.scene, args.output, std::cerr);
    // The one command left is `new`, whose output is required and so has replaced the "-" set
    // above.
    return vandro::NewCommand(args.output, std::cerr);
}

}  // namespace

// Catches a lack of memory outside Main, so that by the time the message is written Main's objects
// have been destroyed and their memory given back. The message is a plain literal and needs no
// string to be built.
int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::bad_alloc&) {
        // A scene too large for the memory is refused when it is read; this is a run that
        // needs more than is left. Every output still open was abandoned on the way here, so
        // none is left half written.
        std::cerr << "vandro-sim: not enough memory for the run\n";
        // Counted with the outputs that could not be written, not with bad input, so a script sees
        // status 1.
        return vandro::kExitIoFailure;
    }
}
