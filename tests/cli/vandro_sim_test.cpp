// Runs the built vandro-sim as a user would: exit statuses, messages and files.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "formats/sqlite_database.h"
#include "measure/measure_tables.h"
#include "model/parameter_file.h"
#include "tests/support/locked_folder.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/video_decoder.h"
#include "view/arena_view.h"

namespace vandro {
namespace {

namespace fs = std::filesystem;

// What Sim brings back from one run. Standard output is not in it: that goes where `stdoutTo`
// sends it, by default to stdout.txt in the test's folder, and a test reads it from there with
// Text.
struct Outcome {
    // The exit status as the shell reports it, so a program killed by a signal shows as 128 plus
    // the signal's number: 137 for SIGKILL. It is -1 when the shell itself did not exit normally.
    int status;
    // All that the command wrote to stderr.txt, read back once it has ended.
    std::string err;
};

// A command and what must come of it: the exit status, what stderr says, and which files
// must be there afterwards, the outputs that did not fail among them.
struct CommandCase {
    // Goes into the shell command as it stands, so a name that is empty or holds blanks needs
    // quotes of its own, as in `--save ''`.
    const char* arguments;
    int status;
    // A message that ends in a newline here also pins the end of that line, so nothing may follow
    // it there; one without it leaves the rest open, such as a reason in the system's words.
    const char* message;       ///< a part of what stderr must say; "" for nothing, null for any
    // Since these names are deleted first, an input of the command or a file whose old content
    // matters must not be listed here. Such a file is looked at in `check` instead, as old.csv is.
    const char* present = "";  ///< names that must be there afterwards, separated by blanks
    const char* absent = "";   ///< names that must not; both kinds are removed before the run
    // A whole shell redirection rather than a file name, so that a case can append with
    // `>>log.txt` or write into a FIFO with `>pipe`.
    const char* stdoutTo = ">stdout.txt";
    const char* prefix = "";           ///< as for Sim
    // Left empty it is skipped. The lambdas given here run within the test that builds the table,
    // so they may capture the fixture by reference.
    std::function<void()> check = {};  ///< more checks once the command has run
};

// Splits at any run of white space and yields no empty words. An empty text gives an empty list,
// which is why ExpectOutcome can join two lists that may both be "" with a blank between them.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    // The `{}` is a default-made iterator, which stands for the end of the stream.
    return std::vector<std::string>(std::istream_iterator<std::string>(in), {});
}

// A newline ends a line rather than starting another: "a\nb\n" gives two lines, and an empty text
// gives none. The row counts in the tests rest on this, a header and 18 runs being 19 lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The base of the fixtures here. GoogleTest makes a new object for each test, so each test has a
// folder of its own and must first make the scenes it uses, while the commands within one test
// share that folder and see each other's files.
class VandroSimTest : public ::testing::Test {
  protected:
    // Runs vandro-sim in the test's folder, so that names are short and messages exact.
    // `stdoutTo` redirects its standard output; `prefix` is shell run before it or a command it
    // runs under (a limit, a timeout).
    Outcome Sim(const std::string& arguments, const std::string& stdoutTo = ">stdout.txt",
                const std::string& prefix = "") const {
        // With the prefix `ulimit -f 80;` this reads `cd 'folder' && ulimit -f 80; 'vandro-sim'
        // run ... >stdout.txt 2>stderr.txt`. The redirections belong to the last command alone, so
        // what a prefix ending in `;` prints does not reach stderr.txt. A limit binds this one
        // shell and its children, not the test itself.
        const std::string command = "cd '" + folder_.string() + "' && " + prefix +
                                    " '" VANDRO_SIM_PATH "' " + arguments + " " + stdoutTo +
                                    " 2>stderr.txt";
        // Waits for the shell to end, but not for a command that a prefix has put in the
        // background. The result is a wait status, not an exit status, and has to be taken apart
        // with the W macros.
        const int raw = std::system(command.c_str());
        // The -1 equals no status that a case expects, so a shell that ended abnormally cannot
        // pass for a refusal.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Text("stderr.txt")};
    }

    // Looks at the name itself and does not follow a link, so a dangling link counts as present.
    // With the error code a failed lookup gives false instead of an exception.
    bool Exists(const std::string& name) const {
        std::error_code ignored;
        return fs::exists(fs::symlink_status(folder_ / name, ignored));
    }

    // The file byte for byte, NULs and line ends included. A missing file gives an empty string,
    // so two files that are both missing compare as equal: the tests assert the status of the
    // commands that make the files before they compare them.
    std::string Text(const std::string& name) const {
        std::ifstream in(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Replaces a file that is there. The stream is a temporary and closes at the end of the
    // statement, so the content is complete before the next command reads it. A NUL within `text`
    // is written like any other byte.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    // Runs the command of a case and checks what came of it. No message may carry an escape
    // character, whatever a file held.
    void ExpectOutcome(const CommandCase& c) const {
        // Puts the command into each failure reported from here on, which is what tells one row of
        // a table from another.
        SCOPED_TRACE(c.arguments);
        // Cases run in one folder, and many use the same names, s.per among them. A file left by
        // an earlier case would satisfy `present` or break `absent`, so both lists are cleared
        // first; removing a name that is not there is no error.
        for (const std::string& name : Words(std::string(c.present) + " " + c.absent)) {
            fs::remove(folder_ / name);
        }
        // The order from here is fixed: the outputs exist only after the run, and `check` comes
        // last because it reads them.
        const Outcome outcome = Sim(c.arguments, c.stdoutTo, c.prefix);
        // Expectations, not assertions: a wrong status does not hide what is wrong with the
        // message or the files. The text of stderr is added because it mostly says why.
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        // The pointer is tested before the character. Null asks for nothing, as for a run killed
        // half way; "" demands silence; other texts need only occur somewhere in stderr.
        if (c.message && *c.message == '\0') {
            EXPECT_EQ(outcome.err, "");
        } else if (c.message) {
            EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        }
        // Checked for each case whatever its message, since names and keys from a file are
        // repeated in messages and a raw ESC would act on the user's terminal.
        EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos);
        for (const std::string& name : Words(c.present)) EXPECT_TRUE(Exists(name)) << name;
        for (const std::string& name : Words(c.absent)) EXPECT_FALSE(Exists(name)) << name;
        // An empty std::function throws when called, so the cases without a check have to be
        // passed over.
        if (c.check) c.check();
    }

    // In order, and in one folder: a case may use what an earlier one made, as long as no case
    // between them lists that file as present or absent.
    void ExpectOutcomes(std::span<const CommandCase> cases) const {
        for (const CommandCase& c : cases) ExpectOutcome(c);
    }

    // The hidden file of an output that was not completed is gone.
    void ExpectNoTemporaryFileLeft() const {
        // Looks through the names at the folder's top level as Names gives them, so it belongs at
        // the end of a test, when its commands have all run.
        for (const std::string& name : temp_.Names()) {
            // With a start of 0, rfind can match at the very beginning only, so a result of 0
            // means "begins with". The other prefix checks below use the same form.
            EXPECT_NE(name.rfind(".vandro", 0), 0u) << "a temporary file is left: " << name;
        }
    }

    // Must stay declared before `folder_`: members are initialised in the order of their
    // declaration, and `folder_` takes its path from this one.
    testing::TemporaryFolder temp_;
    const fs::path folder_ = temp_.Path();
};

// One row a command, most with only the first three members given. In these rows status 2 stands
// for arguments or inputs that are refused and status 1 for an output that cannot be made; success
// is 0 and silent on stderr.
TEST_F(VandroSimTest, ExitStatusesAndMessages) {
    ASSERT_EQ(Sim("new scene.per").status, 0);
    // 100 bytes where a parameter file has 40960, which is 256 records of 160 bytes. The message
    // must name both sizes.
    Write("short.per", std::string(100, 'x'));
    // The first three records are sound, so the message has to name the fourth, persons[3], and
    // not merely the file.
    Write("bad.json", R"({"persons": [{"index": 0}, {"index": 1}, {"index": 2},
                                      {"index": 3, "InitX": true}]})");
    // Serves both as an input that cannot be read and as a target that cannot be written, which
    // end in different statuses: 2 and 1.
    fs::create_directory(folder_ / "folder");
    const CommandCase cases[] = {
        {"run scene.per --frames 5", 0, ""},
        {"run scene.per --frames 0 --seed 7 --no-noise --resume", 0, ""},
        {"--help", 0, ""},
        {"run missing.per", 2, "missing.per: no such file\n"},
        {"run short.per", 2, "short.per: not a parameter file (100 bytes, need 40960)\n"},
        {"dump short.per", 2, "short.per: not a parameter file (100 bytes, need 40960)\n"},
        {"run folder", 2, "folder: cannot be read\n"},
        {"run scene.per --frames -3", 2, "--frames: "},
        {"run scene.per --frames many", 2, "--frames: "},
        {"run scene.per --seed -1", 2, "--seed: "},
        {"run", 2, "scene is required"},
        {"walk scene.per", 2, "A subcommand is required"},
        {"", 2, "A subcommand is required"},
        {"build bad.json -o out.per", 2, "bad.json: persons[3].InitX: expected a number\n"},
        {"build missing.json -o out.per", 2, "missing.json: no such file\n"},
        {"build folder -o out.per", 2, "folder: not a regular file\n"},
        {"run scene.per --frames 1 --save folder", 1, "folder: is a folder\n"},
        {"run scene.per --trajectory none/t.csv", 1, "none/t.csv: cannot create the file"},
        {"new none/x.per", 1, "none/x.per: cannot create the file (No such file or directory)\n"},
        {"run scene.per --png p.png --size 80x600", 2, "--size: "},
        {"run scene.per --png p.png --size 800", 2, "--size: "},
        {"run scene.per --frames 1 --png none/p.png", 1,
         "none/p.png: cannot create the file (No such file or directory)\n"},
        {"run scene.per --png p.png --colour-by pink", 2, "--colour-by: expected one of none, "},
        {"run scene.per --colour-by speed", 2, "--colour-by: colours the picture of --png or"},
        {"run scene.per --png p.png --colour-by speed --colour-range wide", 2, "--colour-range: "},
        {"run scene.per --frames 3 --png p.png --colour-by AVOIDPROXIN --colour-range run", 0, ""},
    };
    ExpectOutcomes(cases);
    // Looked at once after the whole table. The three refused builds aim at this name and no case
    // lists it for removal, so a file written by one of them would still be here.
    EXPECT_FALSE(fs::exists(folder_ / "out.per"));
}

// A scene loads whatever its records hold; check lists what is doubtful in it, build and run
// count it in one line and go on.
TEST_F(VandroSimTest, CheckListsDoubtfulValuesAndBuildAndRunCountThem) {
    // The scene for the cases with nothing to report, where check must say so with status 0 and
    // run must stay silent.
    ASSERT_EQ(Sim("new clean.per").status, 0);
    // Three doubtful values in two records: person 3 has an unknown SeekMode and no Activity,
    // person 5 an unknown Activity. Person 0 is sound and must not be counted.
    Write("doubt.json", R"({"persons": [{"index": 0, "Activity": 1, "SeekMode": 1},
                                       {"index": 3, "SeekMode": 5},
                                       {"index": 5, "Activity": 7}]})");
    // Makes the check of a case: all of standard output must equal the text, so an extra line
    // fails too. The text is captured by value because the lambda returned lives on after this
    // call has ended.
    const auto printed = [this](const std::string& expected) {
        return [this, expected] { EXPECT_EQ(Text("stdout.txt"), expected); };
    };
    // Begins at the colon, so that the same text can follow either doubt.json or doubt.per.
    const std::string seekMode =
        ": person 3: SeekMode: 5 is none of its codes (0 None, 1 Dest'n, 2 Person): the person "
        "seeks no one, as with 0\n";
    // Holds its file name already, since only the JSON form can show that a field was left out.
    const std::string notGiven =
        "doubt.json: person 3: Activity: not given, so 0: an Inactive obstacle, scattered at "
        "every set-up\n";
    const std::string activity =
        ": person 5: Activity: 7 is none of its codes (-1 Unused, 0 Inactive, 1 Active): the "
        "record counts as used and is avoided where it stands, but is never scattered, stepped "
        "or drawn\n";
    // The order matters: build makes doubt.per, and the check and the run of it come after.
    // Finding doubtful values gives check the status 1, while build and run warn and still end
    // with 0; a scene that cannot be read gives 2.
    const CommandCase cases[] = {
        {"check clean.per", 0, "", "", "", ">stdout.txt", "",
         printed("clean.per: nothing doubtful\n")},
        {"check doubt.json", 1, "", "", "", ">stdout.txt", "",
         printed("doubt.json" + seekMode + notGiven + "doubt.json" + activity +
                 "doubt.json: 3 doubtful values in 2 records\n")},
        {"build doubt.json -o doubt.per", 0,
         "doubt.json: warning: 3 doubtful values in 2 records; vandro-sim check lists them\n",
         "doubt.per"},
        // The file holds no trace of the Activity not given: it is a 0 like any other.
        {"check doubt.per", 1, "", "", "", ">stdout.txt", "",
         printed("doubt.per" + seekMode + "doubt.per" + activity +
                 "doubt.per: 2 doubtful values in 2 records\n")},
        {"run doubt.per --frames 3", 0,
         "doubt.per: warning: 2 doubtful values in 2 records; vandro-sim check lists them\n"},
        {"run clean.per --frames 3", 0, ""},
        {"check missing.json", 2, "missing.json: no such file\n"},
        {"check doubt", 2, "doubt: no such file\n"},
        {"check", 2, "scene is required"},
    };
    ExpectOutcomes(cases);
}

// One hostile input or failing output each, with what it guards.
struct GuardedCase {
    // Shown with a failure, before the command itself, so that cases with similar commands can be
    // told apart.
    const char* guards;
    CommandCase command;
};

// The inputs are made up front and the table then runs through them in order. Files that several
// cases share must come through each: old.csv has to hold "old\n" still after every refused or
// failed write aimed at it.
TEST_F(VandroSimTest, HostileInputsAndFailingOutputsGetAClearMessageAndLoseNoOtherOutput) {
    ASSERT_EQ(Sim("new scene.per").status, 0);
    // What `run scene.per --frames 1 --seed 1` saves. The case that saves to /dev/stdout runs the
    // same command and must append exactly these bytes to log.txt.
    ASSERT_EQ(Sim("run scene.per --frames 1 --seed 1 --save one.per").status, 0);
    // 300000 nested arrays, each of them closed, so the nesting is the only thing to object to. It
    // goes far past the 64 levels that the message allows.
    Write("deep.json", std::string(300000, '[') + std::string(300000, ']'));
    // Only makes the file, which resize_file needs to exist.
    Write("huge.json", "");
    // 67108865 bytes, one more than 64 MiB. The bytes added are zeros, which is no JSON either, so
    // the message shows that the size is looked at before the content.
    fs::resize_file(folder_ / "huge.json", (64u << 20) + 1);
    // A device has no size to test and no end to reach when read. The link gives it an ordinary
    // .json name, so the type of what the name leads to must decide.
    fs::create_symlink("/dev/zero", folder_ / "zero.json");
    // Opening a FIFO to read normally waits until somebody opens it to write, and nobody does
    // here. The refusal must not depend on reading from it.
    ASSERT_EQ(::mkfifo((folder_ / "fifo.json").c_str(), 0600), 0);
    // Taking the last key would quietly lose person 0, and taking the first would ignore the
    // second list: neither choice may be made for the user.
    Write("dup.json", R"({"persons": [{"index": 0, "Activity": 1}], "persons": []})");
    // The same rule inside a record, where the two values 1 and 2 contradict each other.
    Write("dupfield.json", R"({"persons": [{"index": 0, "InitX": 1, "InitX": 2}]})");
    // The length is given because a string made from the pointer alone would stop at the NUL. The
    // text before it has 15 bytes, so the NUL is the 16th, which is the column the message names.
    Write("nul.json", std::string("{\"persons\": []}\0{\"persons\": [1]}", 33));
    // A complete object of 15 bytes, a blank, and a second object beginning at column 17, where
    // the message must point.
    Write("trailing.json", R"({"persons": []} {"persons": []})");
    // The message has to tell the two numbers apart: the place in the list, persons[1], and the
    // person that the record gives, 3.
    Write("twice.json", R"({"persons": [{"index": 3}, {"index": 3}]})");
    Write("type.json", R"({"persons": [{"index": 0, "InitX": true}]})");
    // 40000 would fit an unsigned 16-bit number, but the field's range ends at 32767. It must be
    // refused and not wrap round to a negative code.
    Write("range.json", R"({"persons": [{"index": 0, "SeekMode": 40000}]})");
    // Above the largest float, about 3.4e38, though a double would hold it. It must not turn into
    // an infinity.
    Write("real.json", R"({"persons": [{"index": 0, "InitX": 1e39}]})");
    Write("escape.json", R"({"persons": [], "\u001b[2J": 1})");
    // Joins `times` copies with commas and none at the end: "0" three times gives 0,0,0. The
    // commas matter, as a trailing one would make the file invalid JSON and another error would be
    // tested.
    const auto repeated = [](const std::string& item, std::size_t times) {
        std::string items;
        for (std::size_t k = 0; k < times; ++k) items += (k ? "," : "") + item;
        return items;
    };
    // About 6 MB and two million objects, so below both the 64 MiB and the 4194304 values. What
    // remains to be found is the missing index of the very first object.
    Write("objects.json", "{\"persons\": [" + repeated("{}", 2'000'000) + "]}");
    // The object and its array are two values and the elements 0 to 4194301 make it 4194304, the
    // most there may be. The element at [4194302] is thus the first too many, as the message says.
    Write("values.json", "{\"description\": [" + repeated("0", 4'200'000) + "], \"persons\": []}");
    // Some content to start with, so that appending can be told from starting the file anew.
    Write("log.txt", "log line\n");
    // An output that exists before the runs. A run that fails or is refused must leave it as it
    // is, so the new content may take its place only when complete.
    Write("old.csv", "old\n");
    // Its target does not exist. Saving through the link must make made.per and leave the link a
    // link; the later case with --png made.per removes the target first, so the two names must be
    // matched while it is missing again.
    fs::create_symlink("made.per", folder_ / "dangling.per");
    // A video's name must end in .mp4 or .gif, so the full device gets a name of that form through
    // a link.
    fs::create_symlink("/dev/full", folder_ / "full.gif");
    // Carries standard output to a reader in the cases redirected with `>pipe`.
    ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    // The rest of the scene stays as `new` wrote it, so the start position is the only thing out
    // of the ordinary.
    std::string nan = Text("scene.per");
    // In little-endian order these bytes are 0xFFC00000, a quiet NaN with its sign bit set.
    // Printed by the C library such a value may come out as "-nan". The length 4 is needed because
    // the bytes begin with NULs.
    nan.replace(0, 4, "\x00\x00\xC0\xFF", 4);  // the walker starts at x = -NaN
    Write("nan.per", nan);
    // A reader of the runner's standard output that goes away after a few bytes, as head does.
    const char* const kHead = "(head -c 100 pipe >head.txt &);";

    // clang-format off
    const GuardedCase cases[] = {
        {"1: deep nesting",
         {"build deep.json -o out.per", 2,
          "deep.json: nested deeper than 64 levels at [0][0]", "", "out.per"}},
        {"2: /dev/zero",
         {"build zero.json -o out.per", 2,
          "zero.json: not a regular file\n", "", "out.per"}},
        {"2: a FIFO",
         {"build fifo.json -o out.per", 2,
          "fifo.json: not a regular file\n", "", "out.per"}},
        {"2: huge input",
         {"build huge.json -o out.per", 2,
          "huge.json: larger than the 64 MiB a scene may have\n", "", "out.per"}},
        {"3: duplicate keys",
         {"build dup.json -o out.per", 2,
          "dup.json: duplicate key \"persons\" at the top level\n", "", "out.per"}},
        {"3: duplicate fields",
         {"build dupfield.json -o out.per", 2,
          "dupfield.json: duplicate key \"InitX\" at persons[0]\n", "", "out.per"}},
        {"3: a NUL",
         {"build nul.json -o out.per", 2,
          "nul.json: not valid JSON: a NUL byte at line 1, column 16\n", "", "out.per"}},
        {"trailing bytes",
         {"build trailing.json -o out.per", 2,
          "trailing.json: not valid JSON: parse error at line 1, column 17", "", "out.per"}},
        {"an index twice",
         {"build twice.json -o out.per", 2,
          "twice.json: persons[1].index: person 3 is listed twice (first at persons[0])\n", "",
          "out.per"}},
        {"a wrong type",
         {"build type.json -o out.per", 2,
          "type.json: persons[0].InitX: expected a number\n", "", "out.per"}},
        {"an integer out of range",
         {"build range.json -o out.per", 2,
          "range.json: persons[0].SeekMode: expected an integer from -32768 to 32767\n", "",
          "out.per"}},
        {"a real out of range",
         {"build real.json -o out.per", 2,
          "real.json: not valid JSON: number overflow parsing '1e39'", "", "out.per"}},
        {"4: frames beyond the maximum",
         {"run scene.per --frames 1000000000001 --save s.per", 2,
          "--frames: expected a whole number from 0 to 1000000000000, not 1000000000001", "",
          "s.per"}},
        {"5: the picture onto a full device",
         {"run scene.per --frames 2 --png /dev/full --save s.per", 1,
          "/dev/full: cannot be written (Disk full)\n", "s.per", ""}},
        {"6: one failing output",
         {"run scene.per --frames 2 --trajectory /dev/full --png p.png --save s.per", 1,
          "/dev/full: cannot be written (Disk full)\n", "p.png s.per", ""}},
        {"6: a failing video",
         {"run scene.per --frames 3 --size 200x100 --video full.gif --trajectory t.csv "
          "--save s.per", 1, "full.gif: cannot be written (Disk full)\n", "t.csv s.per", ""}},
        // A run this long would not end: the bad name must be found before the first step.
        {"7: outputs checked before the run",
         {"run scene.per --frames 1000000000000 --trajectory t.csv --save none/s.per", 1,
          "none/s.per: cannot create the file (No such file or directory)\n", "", "t.csv"}},
        {"8: /dev/stdout appended to",
         {"run scene.per --frames 1 --seed 1 --save /dev/stdout", 0,
          "", "", "", ">>log.txt", "",
          [&] { EXPECT_TRUE(Text("log.txt") == "log line\n" + Text("one.per")); }}},
        {"9: an empty name",
         {"run scene.per --save ''", 2,
          "--save: the file name is empty", "", ""}},
        {"9: an empty name",
         {"run scene.per --trajectory '' --png p.png", 2,
          "--trajectory: the file name is empty", "", "p.png"}},
        {"10: a dangling link",
         {"run scene.per --frames 1 --save dangling.per", 0,
          "", "made.per", "", ">stdout.txt", "",
          [&] { EXPECT_TRUE(fs::is_symlink(folder_ / "dangling.per")); }}},
        {"11: decimal numbers",
         {"run scene.per --frames 010 --seed 010 --trajectory ten.csv", 0,
          "", "ten.csv", "", ">stdout.txt", "",
          [&] { EXPECT_NE(Text("ten.csv").find("\n10,0,"), std::string::npos); }}},
        {"11: decimal numbers",
         {"run scene.per --frames 0x10", 2,
          "--frames: expected a whole number from 0 to 1000000000000, not 0x10", "", ""}},
        // The file size limit (80 blocks: 40960 bytes in the shell's 512-byte blocks) fails the
        // trajectory of 5001 rows but lets the 40960-byte save through, as a disk that is
        // almost full would. The limit's signal would kill the runner: it is not let do so.
        {"12: the trajectory onto a full disk",
         {"run scene.per --frames 5000 --trajectory old.csv --save s.per", 1,
          "old.csv: cannot be written (File too large)\n", "s.per", "", ">stdout.txt",
          "ulimit -f 80;", [&] { EXPECT_EQ(Text("old.csv"), "old\n"); }}},
        {"13: a killed run",
         {"run scene.per --frames 1000000000000 --save k.per --png k.png", 137,
          nullptr, "", "k.per k.png", ">stdout.txt", "timeout -s KILL 0.5"}},
        // A parser that searched the array at the end of each object in it took hours.
        {"15: two million objects",
         {"build objects.json -o out.per", 2,
          "objects.json: persons[0].index: missing\n", "", "out.per"}},
        {"15: more values than a scene may have",
         {"build values.json -o out.per", 2,
          "values.json: more than 4194304 values, at description[4194302]\n", "", "out.per"}},
        {"14: control characters",
         {"build escape.json -o out.per", 2,
          "escape.json: [\"\\x1B[2J\"]: unknown key\n", "", "out.per"}},
        {"- for standard output",
         {"run scene.per --frames 1 --trajectory - --save s.per", 0,
          "", "s.per", "-", ">stdout.txt", "",
          [&] { EXPECT_EQ(Text("stdout.txt").rfind("frame,person,x,y,heading\n0,0,", 0), 0u); }}},
        {"- for standard output",
         {"dump scene.per -o -", 0,
          "", "", "-", ">stdout.txt", "",
          [&] { EXPECT_EQ(Text("stdout.txt").rfind("{\"count\": 256,\n \"persons\": [", 0), 0u); }}},
        {"signals: checked before the run",
         {"run scene.per --frames 1000000000000 --signals none/l.csv --save s.per", 1,
          "none/l.csv: cannot create the file (No such file or directory)\n", "", "s.per"}},
        {"signals: an empty name",
         {"run scene.per --signals '' --save s.per", 2,
          "--signals: the file name is empty", "", "s.per"}},
        {"signals: - for standard output",
         {"run scene.per --frames 2 --signals -", 0,
          "", "", "-", ">stdout.txt", "",
          [&] {
              // Read once, as both checks look at the same output.
              const std::string out = Text("stdout.txt");
              EXPECT_EQ(out.rfind("frame,person,AvoidProxIn,", 0), 0u);
              // Frame 2 is the last of this run, so a row for it shows that the rows did not stop
              // early.
              EXPECT_NE(out.find("\n2,0,"), std::string::npos);
          }}},
        {"signals: onto a full device",
         {"run scene.per --frames 2 --signals /dev/full --trajectory t.csv --save s.per", 1,
          "/dev/full: cannot be written (Disk full)\n", "t.csv s.per", ""}},
        {"signals: written while another output fails",
         {"run scene.per --frames 2 --trajectory /dev/full --signals l.csv --save s.per", 1,
          "/dev/full: cannot be written (Disk full)\n", "l.csv s.per", "", ">stdout.txt", "",
          [&] { EXPECT_NE(Text("l.csv").find("\n2,0,"), std::string::npos); }}},
        // 500 frames of signal rows are far over the 40960 bytes the limit lets through.
        {"signals: onto a full disk",
         {"run scene.per --frames 500 --signals old.csv --save s.per", 1,
          "old.csv: cannot be written (File too large)\n", "s.per", "", ">stdout.txt",
          "ulimit -f 80;", [&] { EXPECT_EQ(Text("old.csv"), "old\n"); }}},
        {"signals: a killed run",
         {"run scene.per --frames 1000000000000 --signals k.csv", 137,
          nullptr, "", "k.csv", ">stdout.txt", "timeout -s KILL 0.5"}},
        {"NaN measures: one spelling, and the plot leaves them out without a warning",
         {"sweep nan.per --vary persons[0].DestX=100,200 --frames 5 --plot n.png "
          "--metric mean_final_distance -o n.csv", 0, "", "n.png n.csv", "", ">stdout.txt", "",
          [&] {
              // The first row after the header. The speed and the final distance come from the NaN
              // position and read "nan"; the fields with no value, such as the arrival frame of a
              // walker that did not arrive, stay empty. at() throws if there is no such row, where
              // [] would read past the end.
              EXPECT_EQ(Lines(Text("n.csv")).at(1), "0,100,1,1,0,,,0,nan,,nan");
              // Over the whole file, so that the second run, with DestX 200, is covered as well.
              EXPECT_EQ(Text("n.csv").find("-nan"), std::string::npos);
          }}},
        // Two outputs onto one file would lose or mix one of them: refused before the first step
        // (a run of 10^12 frames would not end), whatever the names.
        {"two onto one: spelled otherwise",
         {"sweep scene.per --vary persons[0].DestX=1 --plot ./same.csv --metric seekers "
          "-o same.csv", 2,
          "-o same.csv and --plot ./same.csv name the same file\n", "", "same.csv"}},
        {"two onto one: standard output by its descriptor",
         {"sweep scene.per --vary persons[0].DestX=1 --plot /dev/stdout --metric seekers -o -",
          2, "-o - and --plot /dev/stdout name the same file\n", "", "", ">stdout.txt", "",
          [&] { EXPECT_EQ(Text("stdout.txt"), ""); }}},
        {"two onto one: the file standard output goes to",
         {"run scene.per --frames 1000000000000 --trajectory - --save out.txt", 2,
          "--trajectory - and --save out.txt name the same file\n", "", "", ">out.txt", "",
          [&] { EXPECT_EQ(Text("out.txt"), ""); }}},
        {"two onto one: both CSVs to standard output",
         {"run scene.per --frames 1000000000000 --trajectory - --signals -", 2,
          "--trajectory - and --signals - name the same file\n"}},
        {"two onto one: a CSV and the save",
         {"run scene.per --frames 1000000000000 --trajectory old.csv --save old.csv", 2,
          "--trajectory old.csv and --save old.csv name the same file\n", "", "", ">stdout.txt",
          "", [&] { EXPECT_EQ(Text("old.csv"), "old\n"); }}},
        {"two onto one: a link and its file",
         {"run scene.per --frames 1000000000000 --signals dangling.per --png made.per", 2,
          "--signals dangling.per and --png made.per name the same file\n", "", "made.per"}},
        {"two onto one: a hard link",
         {"run scene.per --frames 1000000000000 --signals old.csv --video hard.gif", 2,
          "--signals old.csv and --video hard.gif name the same file\n", "", "", ">stdout.txt",
          "ln -f old.csv hard.gif;", [&] { EXPECT_EQ(Text("old.csv"), "old\n"); }}},
        {"two onto one: the null device takes any number",
         {"run scene.per --frames 2 --trajectory /dev/null --signals /dev/null --save /dev/null",
          0, ""}},
        // A reader that goes away fails the output it reads, and only that one.
        {"a reader gone: the save is still written",
         {"run scene.per --frames 30000 --seed 1 --trajectory - --save s.per", 1,
          "standard output: cannot be written (Broken pipe)\n", "s.per head.txt", "", ">pipe",
          kHead, [&] { EXPECT_EQ(Text("head.txt").rfind("frame,person,x,y,heading\n", 0), 0u); }}},
        {"a reader gone: the signals",
         {"run scene.per --frames 30000 --seed 1 --signals - --png p.png", 1,
          "standard output: cannot be written (Broken pipe)\n", "p.png", "", ">pipe", kHead}},
        {"a reader gone: the sweep's summary",
         {"sweep scene.per --vary persons[0].DestX=1:5000:1 --frames 0 --plot p.png "
          "--metric seekers -o -", 1,
          "standard output: cannot be written (Broken pipe)\n", "p.png", "", ">pipe", kHead}},
        // 10^7 runs of 1000 frames would take hours: the rows must reach the reader as the runs
        // end, and the sweep must end once they cannot.
        {"a reader gone: a sweep with nothing else to write",
         {"sweep scene.per --vary persons[0].DestX=1:10000:1 --seeds 1000 --frames 1000 -o -", 1,
          "standard output: cannot be written (Broken pipe)\n", "head.txt", "", ">pipe",
          "(head -c 100 pipe >head.txt &); timeout 60",
          [&] { EXPECT_EQ(Text("head.txt").rfind("run,persons[0].DestX,seed,", 0), 0u); }}},
        // Nothing could be written any more: the run ends rather than stepping 10^12 frames.
        {"a reader gone: nothing else to write",
         {"run scene.per --frames 1000000000000 --trajectory -", 1,
          "standard output: cannot be written (Broken pipe)\n", "", "", ">pipe",
          "(head -c 100 pipe >head.txt &); timeout 60"}},
        // An empty value is no value: without the check it reads as the option not given.
        {"an empty value: no seeds",
         {"sweep scene.per --vary persons[0].DestX=1 --seed-list '' -o s.csv", 2,
          "--seed-list: the value is empty\n", "", "s.csv"}},
        {"an empty value: no shard",
         {"sweep scene.per --vary persons[0].DestX=1 --shard '' -o s.csv", 2,
          "--shard: the value is empty\n", "", "s.csv"}},
        {"an empty value: no scene",
         {"run '' --frames 1 --save s.per", 2,
          "scene: the value is empty\n", "", "s.per"}},
        {"an empty value: no measure",
         {"sweep scene.per --vary persons[0].DestX=1 --plot p.png --metric '' -o s.csv", 2,
          "--metric: the value is empty\n", "", "p.png s.csv"}},
    };
    // clang-format on
    for (const GuardedCase& c : cases) {
        // Stands above the trace that ExpectOutcome adds, so a failure shows both the label and
        // the command.
        SCOPED_TRACE(c.guards);
        ExpectOutcome(c.command);
    }
    // A folder that may not be written, found before the first step like a missing one.
    const testing::LockedFolder locked(folder_ / "locked");
    // Skipped where the folder could not be closed to this process: root, for one, is not held
    // back by the permission bits.
    if (locked.Locked()) {
        // With 10^12 frames to step, ending at all shows that the output was tried first. The
        // message is checked up to the bracket only, since the reason after it is the system's
        // text.
        ExpectOutcome({"run scene.per --frames 1000000000000 --signals locked/l.csv --save s.per",
                       1, "locked/l.csv: cannot create the file (", "", "s.per", ">stdout.txt", "",
                       [&] { EXPECT_TRUE(fs::is_empty(folder_ / "locked")); }});
    }
    // This covers the cases killed with SIGKILL too, where the program had no chance to remove a
    // file of its own.
    ExpectNoTemporaryFileLeft();
}

// Rows for the SQLite and NPY outputs: targets and geometry that are refused, then writes stopped
// by a size limit, and at the end a run that succeeds, without which the refusals could all come
// from an option that never works.
TEST_F(VandroSimTest, FieldFormatsRefuseBadTargetsAndGeometryAndLeaveNothingHalfWritten) {
    ASSERT_EQ(Sim("new scene.per").status, 0);
    // The name has the right ending, so only the type of the target can lead to the refusal.
    fs::create_directory(folder_ / "folder.sqlite");
    // Plain text under an SQLite name. It is compared after the run that hits the size limit, and
    // a database opened in place would have changed it or complained about its content.
    Write("old.sqlite", "old\n");
    // Renaming a finished file onto this name would replace the FIFO with a regular file, hence
    // the refusal.
    ASSERT_EQ(::mkfifo((folder_ / "pipe.sqlite").c_str(), 0600), 0);
    // clang-format off
    const CommandCase cases[] = {
        {"run scene.per --trajectory folder.sqlite", 1, "folder.sqlite: is a folder\n"},
        {"run scene.per --signals pipe.sqlite --save s.per", 1,
         "pipe.sqlite: not a regular file (an SQLite file is written beside its name and renamed "
         "in)\n", "", "s.per"},
        {"run scene.per --trajectory /dev/null.npy --signals none/s.npy", 1,
         "none/s.npy: cannot create the file (No such file or directory)\n"},
        {"run scene.per --area '0,0 10,10' --trajectory t.sqlite", 2,
         "--area \"0,0 10,10\": fewer than three corners (2)\n", "", "t.sqlite"},
        {"run scene.per --area '0,0 40,20 40,0 0,10' --trajectory t.sqlite", 2,
         "--area \"0,0 40,20 40,0 0,10\": crosses itself\n", "", "t.sqlite"},
        {"run scene.per --area '0,0 1' --trajectory t.sqlite", 2,
         "--area \"0,0 1\": expected corners as 'x,y x,y x,y ...'\n", "", "t.sqlite"},
        {"run scene.per --line '5,5 5,5' --trajectory t.sqlite", 2,
         "--line \"5,5 5,5\": has zero length\n", "", "t.sqlite"},
        {"run scene.per --every 0 --trajectory t.npy", 2, "--every: ", "", "t.npy"},
        {"run scene.per --metres-per-unit -1 --trajectory t.txt", 2, "--metres-per-unit: ", "",
         "t.txt"},
        {"run scene.per --seconds-per-frame nan --trajectory t.txt", 2, "--seconds-per-frame: ",
         "", "t.txt"},
        // The file size limit fails the SQLite file and the NPY at their writes; the old file
        // stays as it was and nothing else is left.
        {"run scene.per --frames 20000 --trajectory old.sqlite --signals s.npy", 1,
         "old.sqlite: cannot be written (", "", "s.npy", ">stdout.txt", "ulimit -f 80;",
         [&] { EXPECT_EQ(Text("old.sqlite"), "old\n"); }},
        {"run scene.per --frames 30 --trajectory t.sqlite --signals s.npy --every 7 "
         "--area '-100,-100 100,-100 100,100 -100,100' --line '0,-50 0,50'", 0, "",
         "t.sqlite s.npy"},
    };
    // clang-format on
    ExpectOutcomes(cases);
    // Made after the table has run, so that a closed folder cannot affect the cases in it.
    const testing::LockedFolder locked(folder_ / "locked");
    if (locked.Locked()) {
        ExpectOutcome({"run scene.per --trajectory locked/t.sqlite --save s.per", 1,
                       "locked/t.sqlite: cannot create the file (", "", "s.per", ">stdout.txt", "",
                       [&] { EXPECT_TRUE(fs::is_empty(folder_ / "locked")); }});
    }
    // The runs stopped by the size limit had begun to write, so this is where a half-written file
    // would show.
    ExpectNoTemporaryFileLeft();
}

// Compares what the program writes with the same scene encoded here through the library, byte for
// byte.
TEST_F(VandroSimTest, NewWritesTheDefaultScene) {
    ASSERT_EQ(Sim("new default.per").status, 0);
    // The braces set each field to zero first, so that no byte of the expected file depends on
    // what was in memory.
    PersonTable expected{};
    DefaultScene(expected);
    std::vector<unsigned char> bytes(kTableBytes);
    // A span of fixed length does not check its size when made from a pointer, so the vector must
    // have exactly kTableBytes elements.
    EncodeTable(expected, std::span<unsigned char, kTableBytes>(bytes.data(), kTableBytes));
    EXPECT_EQ(Text("default.per"), std::string(bytes.begin(), bytes.end()));
}

// Checks the picture from outside, by its header and by repetition, and then from inside, by
// looking for the walker at the position that the same run saved.
TEST_F(VandroSimTest, PngIsAPictureOfTheRunAtTheGivenSize) {
    ASSERT_EQ(Sim("new scene.per").status, 0);
    ASSERT_EQ(
        Sim("run scene.per --frames 40 --seed 3 --png run.png --size 600x400 --trails").status, 0);
    const std::string png = Text("run.png");
    // The reads below go as far as byte 23, so a shorter file has to stop the test here.
    ASSERT_GT(png.size(), 24u);
    // A PNG begins with a byte that is not text, and the three letters follow it.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The size stands big-endian in the header chunk.
    const auto word = [&](std::size_t at) {
        // The casts are needed where plain char is signed. The height 400 is 0x0190, and its last
        // byte 0x90 would otherwise count as -112 and, extended to an int, set all the bits above
        // it.
        return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 |
               (unsigned char)png[at + 2] << 8 | (unsigned char)png[at + 3];
    };
    // The width begins at byte 16, after the 8 bytes of the signature, the 4 of the chunk's length
    // and the 4 of its type. The height follows in the next four.
    EXPECT_EQ(word(16), 600);
    EXPECT_EQ(word(20), 400);
    ASSERT_EQ(
        Sim("run scene.per --frames 40 --seed 3 --png again.png --size 600x400 --trails").status,
        0);
    EXPECT_EQ(Text("again.png"), png);  // a seeded picture is repeatable

    // The picture shows the same run as the one saved.
    ASSERT_EQ(Sim("run scene.per --frames 40 --seed 3 --png end.png --size 600x400 --save end.per")
                  .status,
              0);
    PersonTable end{};
    // An assertion, because without the table the position below would be 0, 0 and the pixels
    // would be looked for in the wrong place.
    ASSERT_TRUE(ReadParameterFile(folder_ / "end.per", end).Loaded());
    const QImage picture(QString::fromStdString((folder_ / "end.png").string()));
    // The mapping must be made for the size that the picture has, 600 by 400, or the point found
    // would not be the walker's.
    const QPoint walker = ScreenPoint(MapArena(600, 400), end[0].PosX, end[0].PosY);
    // Red 5 pixels to the right and white at the very point: two colours are checked, so an evenly
    // filled area cannot pass.
    EXPECT_EQ(picture.pixelColor(walker + QPoint(5, 0)), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(walker), QColor(255, 255, 255));
}

// Runs one scene twice with seed 11 and once with seed 12. Persons 0 and 4 walk toward each
// other's side; person 1 is an inactive obstacle and has no rows in the trajectory.
TEST_F(VandroSimTest, ASeededRunGivesTheSameFilesEveryTime) {
    Write("two.json", R"({"persons": [
        {"index": 0, "InitX": -300, "DestX": 300, "DestProxR": 250, "DestProxG": 15,
         "DestDirG": 100, "AvoidProxR": 100, "AvoidProxG": 60, "AvoidDirR": 100,
         "AvoidDirG": 25, "SeekMode": 1, "Activity": 1},
        {"index": 1, "Activity": 0},
        {"index": 4, "InitX": 300, "InitDir": 3, "DestX": -300, "DestProxR": 250,
         "DestProxG": 15, "DestDirG": 100, "SeekMode": 1, "Activity": 1}]})");
    ASSERT_EQ(Sim("build two.json -o two.per").status, 0);
    ASSERT_EQ(Sim("run two.per --frames 40 --seed 11 --trajectory a.csv --save a.per").status, 0);
    ASSERT_EQ(Sim("run two.per --frames 40 --seed 11 --trajectory b.csv --save b.per").status, 0);
    ASSERT_EQ(Sim("run two.per --frames 40 --seed 12 --trajectory c.csv").status, 0);
    EXPECT_EQ(Text("a.csv"), Text("b.csv"));
    EXPECT_EQ(Text("a.per"), Text("b.per"));
    // Without this a program that ignored the seed would pass the two comparisons above.
    EXPECT_NE(Text("a.csv"), Text("c.csv"));

    const std::vector<std::string> rows = Lines(Text("a.csv"));
    // That is 83 lines. The test stops here if there are fewer, as the rows are then taken by
    // their number.
    ASSERT_EQ(rows.size(), 1u + 41 * 2);  // persons 0 and 4, frames 0 to 40
    EXPECT_EQ(rows[0], "frame,person,x,y,heading");
    // Frame 0 is the set-up before any step, so the row repeats the scene's values; the heading of
    // person 4 in the next row is its InitDir, 3.
    EXPECT_EQ(rows[1], "0,0,-300,0,0");
    EXPECT_EQ(rows[2], "0,4,300,0,3");
    // Rows are ordered by frame and within a frame by person, so the last one is person 4 at frame
    // 40.
    EXPECT_EQ(rows.back().rfind("40,4,", 0), 0u);
}

// Two walkers of the set-up and one a source bears at frame 5, all bound through an exit.
constexpr const char* kExitScene = R"({"count": 10, "options": {"seconds_per_frame": 0.1},
    "exits": [{"points": [[100, -300], [200, -300], [200, 300], [100, 300]]}],
    "sources": [{"points": [[-300, -100], [-300, -60]], "frames": [5],
      "template": {"DestX": 300, "DestY": -80, "DestProxR": 250, "DestProxG": 15,
                   "DestDirG": 100, "SeekMode": 1}}],
    "persons": [
      {"index": 0, "InitX": -100, "DestX": 300, "DestProxR": 250, "DestProxG": 15,
       "DestDirG": 100, "SeekMode": 1, "Activity": 1},
      {"index": 4, "InitX": -250, "InitY": 100, "DestX": 300, "DestY": 100, "DestProxR": 250,
       "DestProxG": 15, "DestDirG": 100, "SeekMode": 1, "Activity": 1}]})";

// Runs a scene with one exit and one source, reads back the file of exits and then compares it
// with the trajectory of the same run. The frames of the exits are not fixed here; the order, the
// sums and the start frames are.
TEST_F(VandroSimTest, ExitsAreWrittenAsTheyLeftAndThoseOutLeaveTheTrajectory) {
    Write("exit.json", kExitScene);
    ASSERT_EQ(
        Sim("run exit.json --frames 120 --seed 3 --exits exits.csv --trajectory t.csv").status, 0);
    const std::vector<std::string> rows = Lines(Text("exits.csv"));
    // The header and one row for each of the three persons. The text is printed on failure, since
    // the count alone would not show who is missing.
    ASSERT_EQ(rows.size(), 4u) << Text("exits.csv");
    EXPECT_EQ(rows[0], "person,exit,frame,start_frame,travel_frames,travel_s,source");
    // One line of the exits file, its members in the order of the columns, as the extraction below
    // fills them.
    struct Row {
        int person, exit;
        long frame, start, travelFrames;
        double travelSeconds;
        int source;
    };
    std::vector<Row> exited;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Zeroed for each line, so that no value of the line before can stand in for one that was
        // not read.
        Row r{};
        // Takes up each separator. Its value is not compared, but a missing field makes the next
        // number fail to read.
        char comma = 0;
        std::istringstream in(rows[i]);
        in >> r.person >> comma >> r.exit >> comma >> r.frame >> comma >> r.start >> comma >>
            r.travelFrames >> comma >> r.travelSeconds >> comma >> r.source;
        // All seven fields must have been read and nothing may follow them. A row that fails ends
        // the test, because the checks below would compare zeros.
        ASSERT_TRUE(in && in.peek() == EOF) << rows[i];
        EXPECT_EQ(r.exit, 0);
        EXPECT_EQ(r.travelFrames, r.frame - r.start) << rows[i];
        // The scene sets 0.1 seconds a frame, so 50 frames have to read as 5 seconds.
        EXPECT_DOUBLE_EQ(r.travelSeconds, static_cast<double>(r.travelFrames) / 10.0);
        // Rows stand in the order in which the persons left. Equal frames are allowed, as two may
        // leave in one step.
        if (!exited.empty()) {
            EXPECT_GE(r.frame, exited.back().frame);
        }
        exited.push_back(r);
    }
    // The nearer walker first; the born one took the lowest free record.
    EXPECT_EQ(exited[0].person, 0);
    // -1 marks a person of the set-up, one that no source bore.
    EXPECT_EQ(exited[0].source, -1);
    EXPECT_EQ(exited[1].person, 4);
    EXPECT_EQ(exited[2].person, 1);
    // The place of the source in the scene's list, which has only one.
    EXPECT_EQ(exited[2].source, 0);
    // The source's list of frames holds only 5, so the travel time of this person counts from
    // there and not from the start of the run.
    EXPECT_EQ(exited[2].start, 5);
    // A person is in the trajectory up to the frame whose step took it out, and never after.
    for (const std::string& row : Lines(Text("t.csv"))) {
        // Only the first two fields are read here, the frame and the person; the rest of the row
        // is not needed.
        std::istringstream in(row);
        long frame = 0;
        int person = 0;
        char comma = 0;
        if (!(in >> frame >> comma >> person)) continue;  // the header
        // The few exits are searched for each row. A row of a person who never left matches none
        // of them and passes.
        for (const Row& r : exited) {
            if (r.person == person) {
                // If person 0 left at frame 60, its rows for the frames up to 60 pass and one for
                // frame 61 fails.
                EXPECT_TRUE(frame <= r.frame || frame < r.start) << row;
            }
        }
    }
    // The same seed gives the same exits, on standard output too.
    ASSERT_EQ(Sim("run exit.json --frames 120 --seed 3 --exits -", ">again.csv").status, 0);
    EXPECT_EQ(Text("again.csv"), Text("exits.csv"));
}

// With --frames 0 nothing is stepped, so what is saved is the table as the run would have started
// from it.
TEST_F(VandroSimTest, ResumeStartsFromTheStoredTable) {
    ASSERT_EQ(Sim("new d.per").status, 0);
    // After 30 steps the walker's current position is no longer its initial one, and that
    // difference is what the two runs below are told apart by.
    ASSERT_EQ(Sim("run d.per --frames 30 --seed 1 --save mid.per").status, 0);
    ASSERT_EQ(Sim("run mid.per --frames 0 --resume --save resumed.per").status, 0);
    ASSERT_EQ(Sim("run mid.per --frames 0 --save reset.per").status, 0);
    // Resuming must take over the stored state whole: not a byte may change.
    EXPECT_EQ(Text("resumed.per"), Text("mid.per"));
    // Without --resume the persons are set up again from their initial values. Were these files
    // equal too, the option would have no effect to test.
    EXPECT_NE(Text("reset.per"), Text("mid.per"));
}

// Two different seeds are used on purpose: here the result must not depend on the seed, the
// opposite of what the test with seeds 11 and 12 asks.
TEST_F(VandroSimTest, WithoutNoiseTheDefaultSceneComesToRestNearItsDestination) {
    ASSERT_EQ(Sim("new d.per").status, 0);
    ASSERT_EQ(Sim("run d.per --frames 1500 --no-noise --seed 1 --trajectory a.csv").status, 0);
    ASSERT_EQ(Sim("run d.per --frames 1500 --no-noise --seed 2 --trajectory b.csv").status, 0);
    EXPECT_EQ(Text("a.csv"), Text("b.csv"));  // no noise and no obstacles: the seed is unused
    const std::vector<std::string> rows = Lines(Text("a.csv"));
    // The header and the frames 0 to 1500 of a single person.
    ASSERT_EQ(rows.size(), 1502u);
    float x = 0, y = 0;
    // The "1500,0," in the format must match the row, so a return of 2 also confirms the frame and
    // the person. Asserted, since x and y would otherwise stay 0.
    ASSERT_EQ(std::sscanf(rows.back().c_str(), "1500,0,%f,%f,", &x, &y), 2) << rows.back();
    // The destination is at (450, -350), hence the plus sign for y. The walker must rest 2 units
    // from it, within 0.05.
    EXPECT_NEAR(std::hypot(x - 450.0, y + 350.0), 2.0, 0.05);
}

// Scene files of every form, and what is wrong with a bad one: a clear message naming the file
// and the place, exit status 2, and nothing written.
TEST_F(VandroSimTest, BadSceneFilesOfEveryFormAreRefusedBeforeAnyWork) {
    // The tests with edited files start from this scene: it converts to a valid file, and each
    // edit then spoils one thing.
    ASSERT_EQ(Sim("new scene.per").status, 0);
    // A copy under another ending: the name asks for the binary form while the content is a
    // parameter file, and the content has to be found out.
    fs::copy_file(folder_ / "scene.per", folder_ / "per.vsc");
    // The last of the 2000 persons is in use, far beyond the 256 records that a parameter file has
    // room for.
    Write("big.json", R"({"count": 2000, "persons": [{"index": 1999, "Activity": 1}]})");
    // Valid as JSON because it lists nobody, but written out with all its persons it would pass
    // the limits on scene JSON.
    Write("wide.json", R"({"count": 100000, "persons": []})");
    // Has no more persons than usual, so the options alone stand against writing it as a parameter
    // file.
    Write("options.json", R"({"options": {"avoid_range": 50}, "persons": []})");
    for (const char* made :
         {"convert scene.per good.vsc", "convert big.json big.vsc", "convert wide.json wide.vsc"}) {
        // The three binary files have to exist before the edits and the table use them. The
        // command is printed on failure, as the loop gives no other sign of which one it was.
        ASSERT_EQ(Sim(made).status, 0) << made;
    }
    const std::string good = Text("good.vsc");
    // A header of 64 bytes and 256 records of 160, together 41024. Asserted before the edits
    // because they write at fixed places in the header.
    ASSERT_EQ(good.size(), 64u + 256 * 160);
    // 41023 bytes, while the header still says 41024.
    Write("cut.vsc", good.substr(0, good.size() - 1));
    // Adds a single NUL byte, so the file holds 41025 and the header says one less.
    Write("padded.vsc", good + '\0');
    std::string stated = good;
    // The size stands little-endian from byte 16. 41024 is 0xA040, so a low byte of 0x41 makes it
    // 0xA041.
    stated[16] = '\x41';  // the file's size, 41024 bytes, as 41025
    Write("stated.vsc", stated);
    std::string many = good;
    // The count stands little-endian in bytes 12 to 15. With 2 in the highest byte, 0x00000100
    // becomes 0x02000100, which is 33554432 + 256.
    many[15] = '\x02';  // 256 persons as 33554688
    Write("many.vsc", many);
    // The header's options, each out of range: a range of -50, a NaN norm, update 2.
    const auto withHeader = [&good](std::initializer_list<std::pair<std::size_t, char>> bytes) {
        // Works on a copy, so `good` stays intact and each file made with it differs from a valid
        // one in the listed bytes only.
        std::string changed = good;
        for (const auto& [at, value] : bytes) changed[at] = value;
        return changed;
    };
    // Bytes 32 to 39 are a little-endian double, and 0xC049 at its top with zeros below is -50.
    // Byte 24 is set to 1 with the range and to 2 with the norm in the next file.
    Write("negative.vsc", withHeader({{24, '\x01'}, {38, '\x49'}, {39, '\xC0'}}));
    // The double in bytes 40 to 47 becomes 0x7FF8000000000000, a quiet NaN. A plain test for "at
    // most 0" is false for a NaN, so this value needs its own refusal.
    Write("nan.vsc", withHeader({{24, '\x02'}, {46, '\xF8'}, {47, '\x7F'}}));
    // Only 0 and 1 have a meaning here, so 2 is the first value outside.
    Write("update.vsc", withHeader({{28, '\x02'}}));
    // One more than the limit of 16777216, which is 2 to the power of 24.
    Write("count.json", R"({"count": 16777217, "persons": []})");
    // Indices run from 0, so 9 is the highest that a count of 10 allows.
    Write("index.json", R"({"count": 10, "persons": [{"index": 10}]})");
    Write("negative.json", R"({"options": {"avoid_range": -5}, "persons": []})");
    Write("zero.json", R"({"options": {"avoid_norm": 0}, "persons": []})");
    // JSON has no number for NaN, so it is spelled as a string. The message shows that the
    // spelling is understood and the value refused, not the type.
    Write("nan.json", R"({"options": {"avoid_norm": "NaN"}, "persons": []})");
    Write("update.json", R"({"options": {"update": "parallel"}, "persons": []})");
    // The part that the two group files share. The braces and brackets around it are completed
    // where it is used.
    const std::string group = R"("template": {}, "place": {"circle": [0, 0, 10], "seed": 1})";
    // The group covers 1900 to 1900 + 200 - 1 = 2099, while the highest person is 1999.
    Write("past.json",
          R"({"count": 2000, "groups": [{"first": 1900, "count": 200, )" + group + "}]}");
    // No count is given, so the limit for all scenes decides: the last person would be 16777000 +
    // 1000 - 1 = 16777999.
    Write("limit.json", R"({"groups": [{"first": 16777000, "count": 1000, )" + group + "}]}");

    // Points 1 and 2 are the same, so the second segment has no direction. The message names the
    // later point.
    Write("flat.json", R"({"walls": [{"points": [[0, 0], [10, 0], [10, 0]]}], "persons": []})");
    // The edge from (0, 0) to (9, 9) meets the one from (9, 0) to (0, 9) at (4.5, 4.5), so inside
    // and outside would not be clear.
    Write("bow.json", R"({"exits": [{"points": [[0, 0], [9, 9], [9, 0], [0, 9]]}],
        "persons": []})");
    Write("rate.json", R"({"sources": [{"points": [[0, -9], [0, 9]], "rate": -1,
        "template": {}}], "persons": []})");
    // The string is one that stands for an infinity, as in a Heading that is dumped, but a corner
    // has to be finite.
    Write("far.json", R"({"exits": [{"points": [[0, 0], [9, 0], [9, "Infinity"]]}],
        "persons": []})");
    Write("way.json", R"({"persons": [{"index": 0, "waypoints": []}]})");
    // From 3 to 3 is a span of no width, which leaves nothing to wrap round.
    Write("span.json", R"({"options": {"wrap": {"y": [3, 3]}}, "persons": []})");
    // clang-format off
    const GuardedCase cases[] = {
        {"a count over the limit",
         {"run count.json --save s.vsc", 2,
          "count.json: count: expected an integer from 1 to 16777216\n", "", "s.vsc"}},
        {"a count over the limit",
         {"convert many.vsc out.json", 2,
          "many.vsc: header: 33554688 persons; a scene holds 1 to 16777216\n", "", "out.json"}},
        {"a truncated binary file",
         {"run cut.vsc --save s.vsc", 2,
          "cut.vsc: header: it gives the file's size as 41024 bytes, but the file holds 41023 "
          "(cut short)\n", "", "s.vsc"}},
        {"a padded binary file",
         {"dump padded.vsc -o out.json", 2,
          "padded.vsc: header: it gives the file's size as 41024 bytes, but the file holds 41025 "
          "(bytes added)\n", "", "out.json"}},
        {"a header that disagrees with its size",
         {"sweep stated.vsc --vary persons[0].DestX=1 -o sum.csv", 2,
          "stated.vsc: header: it gives the file's size as 41025 bytes, but the file holds 41024 "
          "(cut short)\n", "", "sum.csv"}},
        {"not a binary scene file",
         {"run per.vsc --save s.per", 2,
          "per.vsc: not a binary scene file: it does not begin with the magic text", "", "s.per"}},
        {"an index at the count",
         {"convert index.json out.vsc", 2,
          "index.json: persons[0].index: 10 is not below the count 10\n", "", "out.vsc"}},
        {"a group past the count",
         {"convert past.json out.vsc", 2,
          "past.json: groups[0]: persons 1900 to 2099 run past the count 2000\n", "", "out.vsc"}},
        {"a group past the limit",
         {"run limit.json --save s.vsc", 2,
          "limit.json: groups[0]: persons 16777000 to 16777999 are more than the 16777216 a scene "
          "may hold\n", "", "s.vsc"}},
        {"a negative range",
         {"run negative.json --save s.vsc", 2,
          "negative.json: options.avoid_range: expected a finite number of at least 0\n", "",
          "s.vsc"}},
        {"a norm of zero",
         {"convert zero.json out.vsc", 2,
          "zero.json: options.avoid_norm: expected a finite number above 0\n", "", "out.vsc"}},
        {"a NaN norm",
         {"dump nan.json -o out.json", 2,
          "nan.json: options.avoid_norm: expected a finite number above 0\n", "", "out.json"}},
        {"an unknown update",
         {"sweep update.json --vary persons[0].DestX=1 -o sum.csv", 2,
          "update.json: options.update: \"parallel\" is not \"sequential\" or \"simultaneous\"\n",
          "", "sum.csv"}},
        {"a negative range",
         {"convert negative.vsc out.json", 2,
          "negative.vsc: header: avoid_range is -50; it must be a finite number of at least 0\n",
          "", "out.json"}},
        {"a NaN norm",
         {"run nan.vsc --save s.vsc", 2,
          "nan.vsc: header: avoid_norm is nan; it must be a finite number above 0\n", "",
          "s.vsc"}},
        {"an unknown update",
         {"dump update.vsc -o out.json", 2,
          "update.vsc: header: update 2 is neither 0 (sequential) nor 1 (simultaneous)\n", "",
          "out.json"}},
        {"more persons than a parameter file holds",
         {"convert big.vsc out.per", 2,
          "out.per: a parameter file holds 256 persons; this scene has 2000\n", "", "out.per"}},
        {"options in a parameter file",
         {"convert options.json out.per", 2,
          "out.per: a parameter file cannot hold the scene's options\n", "", "out.per"}},
        {"options in a parameter file",
         {"build options.json -o out.per", 2,
          "options.json: a parameter file cannot hold the scene's options (vandro-sim convert "
          "writes it as .vsc or .json)\n", "", "out.per"}},
        // A run this long would not end: the save's form is checked before the first step.
        {"a save a parameter file cannot hold",
         {"run big.vsc --frames 1000000000000 --trajectory t.csv --save s.per", 2,
          "s.per: a parameter file holds 256 persons; this scene has 2000\n", "", "t.csv s.per"}},
        {"a save a parameter file cannot hold, on standard output",
         {"run options.json --frames 1000000000000 --save -", 2,
          "standard output: a parameter file cannot hold the scene's options\n"}},
        {"a scene too large for JSON",
         {"dump wide.vsc -o out.json", 2,
          "wide.vsc: a scene of 100000 persons is too large to be scene JSON (at most 64 MiB and "
          "4194304 values); keep it in the binary scene file (.vsc)\n", "", "out.json"}},
        {"a scene too large for JSON",
         {"convert wide.vsc out.json", 2,
          "out.json: a scene of 100000 persons is too large to be scene JSON", "", "out.json"}},
        {"not a scene file name",
         {"convert scene.per out.txt", 2,
          "out.txt: not a scene file name: the name must end in .per, .json or .vsc\n", "",
          "out.txt"}},
        {"a missing scene",
         {"convert none.vsc out.per", 2, "none.vsc: no such file\n", "", "out.per"}},
        {"a wall segment of no length",
         {"run flat.json --save s.vsc", 2,
          "flat.json: walls[0].points[2]: the segment from point 1 has no length\n", "",
          "s.vsc"}},
        {"an exit that crosses itself",
         {"convert bow.json out.vsc", 2, "bow.json: exits[0]: the polygon crosses itself\n", "",
          "out.vsc"}},
        {"a rate below 0",
         {"sweep rate.json --vary persons[0].DestX=1 -o sum.csv", 2,
          "rate.json: sources[0].rate: expected a finite number above 0 (persons a second)\n", "",
          "sum.csv"}},
        {"an infinite coordinate",
         {"run far.json --trajectory t.csv", 2,
          "far.json: exits[0].points[2][1]: expected a finite number\n", "", "t.csv"}},
        {"an empty list of waypoints",
         {"dump way.json -o out.json", 2,
          "way.json: persons[0].waypoints: a list of waypoints needs at least one\n", "",
          "out.json"}},
        {"a span of 0",
         {"run span.json --save s.vsc", 2,
          "span.json: options.wrap.y: the span must run from a number to a greater one\n", "",
          "s.vsc"}},
    };
    // clang-format on
    for (const GuardedCase& c : cases) {
        SCOPED_TRACE(c.guards);
        ExpectOutcome(c.command);
    }
    // Some of these commands fail while handling their output name, so this makes sure that they
    // left no hidden file there either.
    ExpectNoTemporaryFileLeft();
}

// A scene file that asks for more memory than the process may have is refused at its count:
// exit status 2 and nothing written. Not under AddressSanitizer, which reserves far more
// address space than the limit leaves.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(VandroSimTest, ASceneLargerThanTheMemoryIsRefusedAtItsCount) {
    // Exactly the largest count, so the limit on counts does not refuse it. At 160 bytes a person
    // the table needs about 2.7 GB, while the limit below leaves the process about 1.5 GB.
    Write("huge.json", R"({"count": 16777216, "persons": []})");
    // `ulimit -v` counts in KiB and bounds the address space, so the allocation itself fails. The
    // program must turn that into a message and status 2 and not end by a signal.
    ExpectOutcome({"convert huge.json huge.vsc", 2,
                   "huge.json: count: 16777216 persons need more memory than this program can "
                   "have\n",
                   "", "huge.vsc", ">stdout.txt", "ulimit -v 1500000;"});
    ExpectNoTemporaryFileLeft();
}
#endif

// A parameter file's bytes, each field an odd value (but for NaNs, which JSON carries only as
// the canonical one), and an infinity in the last Heading.
std::string OddTableBytes() {
    // Starts with zeros, but each byte is set below; what matters here is the size.
    std::string bytes(kTableBytes, '\0');
    // Gives values from 0 to 250 that repeat after 251 bytes. As the records are 160 bytes long,
    // the pattern falls differently on each, and fields that were swapped or moved would show.
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 37 % 251);
    // Byte 3 of each four is the top byte of a little-endian float. Clearing its lowest bit clears
    // one bit of the exponent, and an infinity or a NaN needs all of them set: 0x7F, for example,
    // becomes 0x7E.
    for (std::size_t k = 3; k < bytes.size(); k += 4) bytes[k] &= '\xFE';  // no NaN or infinity
    // Together the last four bytes read 0x7F800000, which is +infinity as a float.
    bytes[kTableBytes - 1] = '\x7F';  // ... but one +infinity in the last Heading
    bytes[kTableBytes - 2] = '\x80';
    bytes[kTableBytes - 3] = bytes[kTableBytes - 4] = '\0';
    return bytes;
}

// Goes round the three forms by several ways and compares the ends. Equal files show that no field
// was lost, rounded or reordered on the way.
TEST_F(VandroSimTest, EveryFormConvertsIntoEveryOtherByteForByte) {
    // Odd values in every field make a loss visible that a scene full of zeros would hide.
    Write("odd.per", OddTableBytes());
    for (const char* step : {"convert odd.per odd.json", "convert odd.json odd.vsc",
                             "convert odd.vsc back.per", "convert odd.per direct.vsc",
                             "convert odd.vsc again.json", "convert odd.json json.per"}) {
        // Each step reads what an earlier one wrote, so the first failure has to end the test.
        ASSERT_EQ(Sim(step).status, 0) << step;
    }
    // The long way: parameter file, JSON, binary, parameter file.
    EXPECT_EQ(Text("back.per"), Text("odd.per"));
    EXPECT_EQ(Text("json.per"), Text("odd.per"));
    // The binary file must be the same whether it came through JSON or straight from the parameter
    // file, so JSON keeps each real exactly.
    EXPECT_EQ(Text("direct.vsc"), Text("odd.vsc"));
    EXPECT_EQ(Text("again.json"), Text("odd.json"));
    // Dumping to standard output and converting to a .json name must give the same text.
    ASSERT_EQ(Sim("dump odd.vsc").status, 0);
    EXPECT_EQ(Text("stdout.txt"), Text("odd.json"));

    // A large scene with options, through JSON and back.
    Write("large.json", R"({"count": 40000, "options": {"avoid_range": 50, "avoid_norm": 100,
        "update": "simultaneous"}, "persons": [{"index": 39999, "SeekMode": 2,
        "SeekPerNum": 39000, "Activity": 1}]})");
    // More persons than a parameter file holds, and a SeekPerNum of 39000, which is past the 32767
    // that a signed 16-bit field could carry.
    ASSERT_EQ(Sim("convert large.json large.vsc").status, 0);
    ASSERT_EQ(Sim("convert large.vsc large-again.json").status, 0);
    ASSERT_EQ(Sim("convert large-again.json large-again.vsc").status, 0);
    // The binary files are compared and not the JSON, since the JSON here was written by hand and
    // is laid out differently from what the program writes.
    EXPECT_EQ(Text("large-again.vsc"), Text("large.vsc"));
    // Searched for without a blank after the colon, as the program writes it; the file above has
    // one.
    EXPECT_NE(Text("large-again.json").find(R"("SeekPerNum":39000)"), std::string::npos);

    // Layouts through both forms: each example's JSON written back holds what it shows.
    const std::pair<std::string, const char*> layouts[] = {
        {"t-junction", R"("walls": [)"},
        {"source-exit-corridor", R"("sources": [)"},
        {"counterflow-corridor", R"("wrap":)"}};
    // Each example has a layout part of its own, named by the text that must be in the JSON
    // written back.
    for (const auto& [name, shown] : layouts) {
        for (const std::string& step :
             {"convert '" VANDRO_EXAMPLES_DIR "/" + name + ".json' " + name + ".vsc",
              "convert " + name + ".vsc " + name + ".json",
              "convert " + name + ".json " + name + "-again.vsc"}) {
            // The names depend on the example, so the loops do not overwrite each other's files.
            // Asserted because the next step reads what this one wrote.
            ASSERT_EQ(Sim(step).status, 0) << step;
        }
        // Equal binary files alone would not do: if both conversions dropped the layout, they
        // would be equal as well. The search in the next line rules that out.
        EXPECT_EQ(Text(name + "-again.vsc"), Text(name + ".vsc")) << name;
        EXPECT_NE(Text(name + ".json").find(shown), std::string::npos) << name;
    }
}

// The runner takes every form directly; a parameter file's scene saved in another form and
// converted back runs as it did.
TEST_F(VandroSimTest, AParameterFilesSceneRunsAlikeInEveryForm) {
    // The example is built into a parameter file first, so that each form below descends from the
    // same 256 records.
    ASSERT_EQ(Sim("build '" VANDRO_EXAMPLES_DIR "/queue.json' -o queue.per").status, 0);
    for (const char* step : {"convert queue.per queue.vsc", "convert queue.vsc queue-back.per",
                             "convert queue.vsc queue.json"}) {
        ASSERT_EQ(Sim(step).status, 0) << step;
    }
    // Shows that the way through the binary form loses nothing, which makes the last of the four
    // scenes a fair comparison.
    EXPECT_EQ(Text("queue-back.per"), Text("queue.per"));
    // Ends in the option's name, so that the file name can be put right after it.
    const std::string run = " --frames 120 --seed 7 --trajectory ";
    // queue.per must come first: its trajectory and final table are what each round, its own
    // included, is compared with.
    for (const std::string scene : {"queue.per", "queue.vsc", "queue.json", "queue-back.per"}) {
        // Output names keep the scene's whole name, as in queue.vsc.csv and queue.vsc.end.per, so
        // that scenes differing only in their ending do not overwrite each other.
        ASSERT_EQ(Sim("run " + scene + run + scene + ".csv --save " + scene + ".end.per").status, 0)
            << scene;
        EXPECT_EQ(Text(scene + ".csv"), Text("queue.per.csv")) << scene;
        EXPECT_EQ(Text(scene + ".end.per"), Text("queue.per.end.per")) << scene;
    }
    // --save keeps the form its name asks for: the end of the run, as the parameter file has it.
    ASSERT_EQ(Sim("run queue.vsc" + run + "t.csv --save end.vsc").status, 0);
    ASSERT_EQ(Sim("convert end.vsc end.per").status, 0);
    // The saved binary file has no text to compare directly, so it is converted and compared with
    // the end that the parameter file's run saved.
    EXPECT_EQ(Text("end.per"), Text("queue.per.end.per"));
}

// A scene file's options apply to every run of it: the runner and the sweep step with them.
TEST_F(VandroSimTest, AScenesOptionsApplyToItsRunsAndSweeps) {
    // An example in which groups meet, so that switching off what the persons see of each other
    // has to change their paths.
    ASSERT_EQ(Sim("build '" VANDRO_EXAMPLES_DIR "/crossing.json' -o crossing.per").status, 0);
    ASSERT_EQ(Sim("dump crossing.per -o plain.json").status, 0);
    std::string text = Text("plain.json");
    // The dump's first line holds the count, so the options go in as the second line, before the
    // persons. The rest of the text stays the same, and a difference in the runs can come from the
    // options alone.
    text.insert(text.find('\n') + 1, R"( "options": {"avoid_range": 0},)"
                                     "\n");
    Write("blind.json", text);  // nobody sees anybody
    ASSERT_EQ(Sim("convert blind.json blind.vsc").status, 0);
    // The groups meet after about 120 frames.
    const std::string run = " --frames 200 --seed 2 --trajectory ";
    for (const char* scene : {"crossing.per", "plain.json", "blind.json", "blind.vsc"}) {
        // The trajectories are named after the scene files, plain.json.csv for one, so all four
        // can be compared afterwards.
        ASSERT_EQ(Sim(std::string("run ") + scene + run + scene + ".csv").status, 0) << scene;
    }
    // Written as EXPECT_TRUE because EXPECT_EQ would print both of these long files on a failure.
    EXPECT_TRUE(Text("plain.json.csv") == Text("crossing.per.csv"));
    // Shows that the options do something at all. Without it the next comparison could hold
    // between two runs that both ignored them.
    EXPECT_TRUE(Text("blind.json.csv") != Text("crossing.per.csv"));
    EXPECT_TRUE(Text("blind.vsc.csv") == Text("blind.json.csv"));

    // Two values and two seeds give four runs.
    const std::string sweep = " --vary persons[0].DestX=300,400 --seeds 2 --frames 200 -o ";
    ASSERT_EQ(Sim("sweep crossing.per" + sweep + "plain.csv").status, 0);
    ASSERT_EQ(Sim("sweep blind.vsc" + sweep + "blind.csv").status, 0);
    EXPECT_TRUE(Text("blind.csv") != Text("plain.csv"));
    // The header and the four runs.
    EXPECT_EQ(Lines(Text("blind.csv")).size(), 5u);
    // Shards of the sweep with options and without do not merge.
    ASSERT_EQ(Sim("sweep crossing.per" + sweep + "p0.csv --shard 0/2").status, 0);
    ASSERT_EQ(Sim("sweep blind.vsc" + sweep + "b1.csv --shard 1/2").status, 0);
    EXPECT_EQ(Sim("merge p0.csv b1.csv -o m.csv").status, 2);
}

// Goes through `dump` and `build`, where the test of the conversions uses `convert`.
TEST_F(VandroSimTest, DumpThenBuildGivesBackTheSameFile) {
    const std::string bytes = OddTableBytes();
    Write("odd.per", bytes);
    ASSERT_EQ(Sim("dump odd.per").status, 0);
    // The next command sends its own standard output to stdout.txt and would empty the file, so
    // the dump is moved away first.
    fs::rename(folder_ / "stdout.txt", folder_ / "odd.json");
    ASSERT_EQ(Sim("build odd.json -o back.per").status, 0);
    EXPECT_EQ(Text("back.per"), bytes);
    // JSON has no infinite number, so it is written as a string. The text up to the closing
    // brackets shows that Heading is the last field of the last record.
    EXPECT_NE(Text("odd.json").find("\"Heading\":\"Infinity\"}\n]}"), std::string::npos);
}

// The video's arguments are checked before the first step: a bad one leaves no file at all,
// the video's or any other output's.
TEST_F(VandroSimTest, VideoArgumentsFailBeforeAnyStepAndLeaveNoFile) {
    ASSERT_EQ(Sim("new scene.per").status, 0);
    fs::create_directory(folder_ / "sub.gif");
    // Made before the cases run, so it is among the names expected at the end whether or not the
    // folder could be closed.
    const testing::LockedFolder locked(folder_ / "locked");
    // No case lists files as present or absent, so nothing is deleted between them. Whatever one
    // of them left behind is still there for the list of names at the end.
    const CommandCase cases[] = {
        {"run scene.per --video v.avi --trajectory t.csv", 2,
         "v.avi: not a video name: the name must end in .mp4 or .gif\n"},
        {"run scene.per --video v --save s.per", 2, "v: not a video name"},
        {"run scene.per --video v.mp4 --size 601x400 --save s.per", 2,
         "v.mp4: an MP4 video needs an even width and height, not 601x400\n"},
        {"run scene.per --video v.gif --size 80x400", 2, "--size: "},
        {"run scene.per --video v.gif --fps 0", 2, "--fps: "},
        {"run scene.per --video v.gif --fps 51", 2, "--fps: "},
        {"run scene.per --video none/v.gif --save s.per", 1,
         "none/v.gif: cannot create the file (No such file or directory)\n"},
        {"run scene.per --video sub.gif --save s.per", 1, "sub.gif: is a folder\n"},
        {"run scene.per --video v.gif --trajectory none/t.csv", 1, "none/t.csv: cannot create"},
    };
    ExpectOutcomes(cases);
    if (locked.Locked()) {
        // Called directly so that the message can be required to begin with the file's name, where
        // a case would accept it anywhere.
        const Outcome outcome = Sim("run scene.per --video locked/v.mp4 --save s.per");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err.rfind("locked/v.mp4: cannot create the file (", 0), 0u)
            << outcome.err;
    }
    // The whole content of the folder: the scene, the two folders made above and the two files
    // that Sim redirects to. A video, save, trajectory or hidden file left by a case would be one
    // name more.
    EXPECT_EQ(temp_.Names(), (std::vector<std::string>{"locked", "scene.per", "stderr.txt",
                                                       "stdout.txt", "sub.gif"}));
    // The names above cover the top level only, so the two folders are looked into separately.
    EXPECT_TRUE(fs::is_empty(folder_ / "sub.gif"));
    EXPECT_TRUE(fs::is_empty(folder_ / "locked"));
}

// The video holds the set-up and then one frame a step, each the picture that --png draws
// after as many steps; the other outputs come from the same steps.
class VideoOfARun : public VandroSimTest {
  protected:
    // An assertion that fails here keeps the test's body from running, so the tests can take
    // queue.per for granted.
    void SetUp() override {
        ASSERT_EQ(Sim("build '" VANDRO_EXAMPLES_DIR "/queue.json' -o queue.per").status, 0);
    }

    // The picture --png draws after `frames` steps of the run.
    QImage Picture(int frames, const std::string& run = kRun) const {
        // The name depends on the number of frames only, so a second call with other options
        // overwrites the file. That does no harm, as the image is returned from memory.
        const std::string name = "after" + std::to_string(frames) + ".png";
        // An expectation, because GoogleTest's assertions return without a value and cannot be
        // used in a function that returns an image.
        EXPECT_EQ(
            Sim("run queue.per " + run + " --frames " + std::to_string(frames) + " --png " + name)
                .status,
            0);
        // Brought to one pixel format, so that the comparison is about colours and not about how a
        // PNG stored them.
        return QImage(QString::fromStdString((folder_ / name).string()))
            .convertToFormat(QImage::Format_RGB32);
    }

    // The seed is fixed, since each picture comes from a run of its own and must show the same
    // movement as the video.
    static constexpr const char* kRun = "--seed 5 --trails --size 400x300";
    static constexpr int kSteps = 24;
};

// One run writes all four outputs. The video is then compared with pictures from separate, shorter
// runs, and the other outputs with a run that makes no video.
TEST_F(VideoOfARun, GifFramesAreThePicturesOfTheRunPixelForPixel) {
    ASSERT_EQ(Sim("run queue.per " + std::string(kRun) + " --frames " + std::to_string(kSteps) +
                  " --video run.gif --png end.png --trajectory run.csv --save end.per")
                  .status,
              0);
    std::vector<QImage> frames;
    // The frames are kept in the order in which they are decoded, so the place in the list is the
    // number of steps.
    const testing::DecodedVideo video = testing::DecodeVideo(
        folder_ / "run.gif", [&](int, const QImage& frame) { frames.push_back(frame); });
    EXPECT_EQ(video.size, QSize(400, 300));
    // The set-up and 24 steps make 25. Asserted because frames are then taken by their number.
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kSteps + 1));
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // A GIF counts its delays in hundredths of a second, so 1/30 s cannot be stored exactly.
        // The rounding must not add up: a fixed delay of 0.03 s would put frame 24 at 0.72 s
        // instead of 0.8 s.
        EXPECT_NEAR(video.frameTimes[k], static_cast<double>(k) / 30.0, 0.005) << k;
    }
    // A sample, because each of these pictures costs a run: the set-up, the first step, one on the
    // way and the last.
    for (const int k : {0, 1, 7, kSteps}) {
        EXPECT_EQ(testing::DifferingPixels(frames[static_cast<std::size_t>(k)], Picture(k)), 0)
            << "frame " << k;
    }
    // The picture, the trajectory and the saved table are those of the same run.
    const QImage end = QImage(QString::fromStdString((folder_ / "end.png").string()))
                           .convertToFormat(QImage::Format_RGB32);
    // The last frame must be the picture that the same command wrote, not only the one of a
    // repeated run.
    EXPECT_EQ(testing::DifferingPixels(frames.back(), end), 0);
    const std::string csv = Text("run.csv");
    // The same run without the video and the picture. Equal files show that drawing changes
    // nothing in the steps.
    ASSERT_EQ(Sim("run queue.per " + std::string(kRun) + " --frames " + std::to_string(kSteps) +
                  " --trajectory alone.csv --save alone.per")
                  .status,
              0);
    EXPECT_EQ(csv, Text("alone.csv"));
    EXPECT_EQ(Text("end.per"), Text("alone.per"));
}

// Colour by signal adds the map's levels to the colours a GIF keeps exactly, and its legend's
// text is drawn in black on grey only.
TEST_F(VideoOfARun, ColouredGifFramesAreTheColouredPicturesPixelForPixel) {
    // Handed to the run that makes the video and to Picture as well, so both colour by the same
    // signal and range.
    const std::string run = std::string(kRun) + " --colour-by speed --colour-range run";
    ASSERT_EQ(Sim("run queue.per " + run + " --frames 12 --video run.gif").status, 0);
    std::vector<QImage> frames;
    testing::DecodeVideo(folder_ / "run.gif",
                         [&](int, const QImage& frame) { frames.push_back(frame); });
    // The set-up and 12 steps.
    ASSERT_EQ(frames.size(), 13u);
    for (const int k : {1, 12}) {
        const QImage picture = Picture(k, run);
        // The picture with colour must differ clearly from the one without, here in more than 100
        // pixels. Otherwise the exact match below would also hold if the option were ignored in
        // both.
        EXPECT_GT(testing::DifferingPixels(picture, Picture(k)), 100) << "coloured " << k;
        EXPECT_EQ(testing::DifferingPixels(frames[static_cast<std::size_t>(k)], picture), 0)
            << "frame " << k;
    }
}

TEST_F(VideoOfARun, Mp4FramesMatchThePicturesWithinTheCodecsError) {
    // H.264 as used for such files loses detail, so this test compares averages where the one for
    // GIF counts differing pixels. The width and the height are even, as an MP4 needs.
    ASSERT_EQ(Sim("run queue.per " + std::string(kRun) + " --frames " + std::to_string(kSteps) +
                  " --video run.mp4 --fps 25")
                  .status,
              0);
    std::vector<QImage> frames;
    const testing::DecodedVideo video = testing::DecodeVideo(
        folder_ / "run.mp4", [&](int, const QImage& frame) { frames.push_back(frame); });
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.size, QSize(400, 300));
    // Confirms that --fps reaches the file; the test of the GIF runs at the default of 30.
    EXPECT_DOUBLE_EQ(video.declaredRate, 25.0);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kSteps + 1));
    // The first frame stands at 0, so the last of the 25 begins at 24/25 = 0.96 s.
    EXPECT_NEAR(video.frameTimes.back(), kSteps / 25.0, 1e-6);
    for (const int k : {0, 1, 7, kSteps}) {
        // Grey levels, the mean over every pixel and channel.
        EXPECT_LT(testing::MeanAbsoluteDifference(frames[static_cast<std::size_t>(k)], Picture(k)),
                  3.0)
            << "frame " << k;
    }
}

// vandro-sim sweep and merge.

// A sweep of 18 short runs of the queue example: 3 x 2 combinations, 3 seeds each.
const std::string kQueueSweep =
    "sweep queue.per --vary persons[1..15].SeekProxG=10:30:10 --vary persons[0].DestX=300,420 "
    "--seeds 3 --frames 60";

// vandro-sim measure: of the crossing example, whose walkers pass through the middle.
class MeasureTest : public VandroSimTest {
  protected:
    // The scene for each of the measuring tests, built anew in the test's own folder.
    void SetUp() override {
        ASSERT_EQ(Sim("build '" VANDRO_EXAMPLES_DIR "/crossing.json' -o crossing.per").status, 0);
    }
    // A square of 300 by 300 round the origin and a line along x = 0 from y = -300 to 300. The
    // blank at the end lets further options be added directly.
    static constexpr const char* kGeometry =
        "--area '-150,-150 150,-150 150,150 -150,150' --line '0,-300 0,300' ";
};

TEST_F(MeasureTest, ARunItsSqliteFileAndItsNpyGiveTheSameTables) {
    // Shared by the measure and the two runs, so that all three step the same scene with the same
    // seed and scale.
    const std::string run = "crossing.per --frames 200 --seed 3 --metres-per-unit 0.05 ";
    // The -X in each name is a placeholder that `named` fills in.
    const std::string tables =
        "--csv area_frames=areas-X.csv --csv crossings=crossings-X.csv --csv passages=p-X.csv";
    // Turns areas-X.csv into areas-scene.csv and so on for each table. The loop ends because the
    // text put in does not itself hold "-X".
    const auto named = [&](const std::string& x) {
        std::string text = tables;
        for (std::size_t at; (at = text.find("-X")) != std::string::npos;) text.replace(at, 2, x);
        return text;
    };
    // The first way steps the scene and measures it without a trajectory file; the two runs below
    // store the same steps for measuring afterwards.
    ASSERT_EQ(Sim("measure " + run + kGeometry + named("-scene")).status, 0);
    ASSERT_EQ(Sim("run " + run + kGeometry + "--trajectory t.sqlite").status, 0);
    ASSERT_EQ(Sim("run " + run + "--trajectory t.npy").status, 0);
    // The SQLite file keeps the geometry; the .npy is given it and the scale again.
    ASSERT_EQ(Sim("measure t.sqlite " + named("-sqlite")).status, 0);
    ASSERT_EQ(Sim("measure t.npy --metres-per-unit 0.05 " + std::string(kGeometry) + named("-npy"))
                  .status,
              0);
    for (const char* table : {"areas", "crossings", "p"}) {
        SCOPED_TRACE(table);
        const std::string scene = Text(std::string(table) + "-scene.csv");
        // Compared as text, so the stored trajectories must give the very same digits and not only
        // close values.
        EXPECT_EQ(Text(std::string(table) + "-sqlite.csv"), scene);
        EXPECT_EQ(Text(std::string(table) + "-npy.csv"), scene);
    }
    const std::vector<std::string> areas = Lines(Text("areas-scene.csv"));
    // The header and one row for each of the frames 0 to 200, as there is one area.
    ASSERT_EQ(areas.size(), 1u + 201);
    EXPECT_EQ(areas[0],
              "frame,time_s,area,persons,density_per_m2,speed_m_per_s,voronoi_density_per_m2,"
              "voronoi_speed_m_per_s");
    EXPECT_GT(Lines(Text("crossings-scene.csv")).size(), 10u);  // every walker crosses x = 0
}

TEST_F(MeasureTest, SeveralRunsGetARunColumnAndADiagramOfTheirOwnColours) {
    // The trajectory is stored without any geometry, so the measure below has to give it.
    ASSERT_EQ(Sim("run crossing.per --frames 150 --seed 1 --trajectory one.sqlite").status, 0);
    // Mixes a stored trajectory with a scene that is run now. --frames and --seed can only concern
    // the scene; the file's 150 frames were fixed when it was written.
    const Outcome outcome =
        Sim("measure one.sqlite crossing.per --frames 150 --seed 2 " + std::string(kGeometry) +
            "-o all.sqlite --csv line_frames=flow.csv "
            "--fundamental-diagram fd.png --steady 20:150");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // With more than one input the table begins with a column `run`, which a single input does not
    // get.
    EXPECT_EQ(Lines(Text("flow.csv"))[0], "run,frame,time_s,line,flow_per_s");
    // The inputs are numbered from 0 in the order given, so the last row belongs to the scene, run
    // 1, at its last frame.
    EXPECT_EQ(Lines(Text("flow.csv")).back().rfind("1,150,", 0), 0u);
    const QImage diagram((folder_ / "fd.png").string().c_str());
    EXPECT_EQ(diagram.size(), QSize(1100, 480));
}

TEST_F(MeasureTest, BadInputIsRefusedBeforeAnythingIsWritten) {
    // A sound trajectory, so that in the cases that use it the fault lies in the other arguments.
    ASSERT_EQ(Sim("run crossing.per --frames 20 --seed 1 --trajectory t.npy").status, 0);
    // A plain array of 3 by 2 reals, as numpy.save writes one: no fields, two dimensions.
    std::string dict = "{'descr': '<f8', 'fortran_order': False, 'shape': (3, 2), }";
    // The header of an .npy is padded with blanks and closed by a newline. 117 and the newline are
    // 118 bytes, and with the 10 bytes in front the data begins at byte 128, a multiple of 64.
    dict.resize(117, ' ');
    // The magic text, version 1.0 and the header's length as a little-endian 0x0076 = 118. The
    // length 10 is given because the bytes hold NULs. The 48 zero bytes are the 3 by 2 reals of 8
    // bytes each.
    Write("square.npy",
          std::string("\x93NUMPY\x01\x00\x76\x00", 10) + dict + "\n" + std::string(48, '\0'));
    fs::create_directory(folder_ / "folder");
    // clang-format off
    const CommandCase cases[] = {
        {"measure crossing.per --csv areas=a.csv", 2,
         "--csv \"areas=a.csv\": expected TABLE=FILE, a table one of area_frames, line_frames, "
         "crossings, time_gaps, passages, exits\n", "", "a.csv"},
        {"measure crossing.per", 2, "nothing to write: give -o FILE.sqlite, --csv TABLE=FILE or "
         "--fundamental-diagram FILE.png\n"},
        {"measure crossing.per -o m.sqlite", 2,
         "crossing.per: nothing to measure: give --area or --line\n", "", "m.sqlite"},
        {"measure t.npy --area '-9,-9 9,-9 9,9' --fundamental-diagram fd.png --fd-area 1 -o m.sqlite", 2,
         "t.npy: --fd-area 1: no such area; the areas are 0 to 0\n", "", "fd.png m.sqlite"},
        {"measure square.npy --area '-9,-9 9,-9 9,9' -o m.sqlite", 2,
         "square.npy: not a trajectory array: not an array of records (fields by name)\n", "",
         "m.sqlite"},
        {"measure missing.sqlite --area '-9,-9 9,-9 9,9' -o m.sqlite", 2, "missing.sqlite: no such file\n",
         "", "m.sqlite"},
        {"measure t.npy --area '-9,-9 9,-9 9,9' --steady 9:3 -o m.sqlite", 2,
         "--steady \"9:3\": expected FROM:TO, two frames with FROM at most TO\n", "", "m.sqlite"},
        {"measure t.npy --area '0,0 1,1' -o m.sqlite", 2, "fewer than three corners", "",
         "m.sqlite"},
        {"measure t.npy --area '-9,-9 9,-9 9,9' -o folder", 1, "folder: is a folder\n"},
        {"measure t.npy --area '-9,-9 9,-9 9,9' -o same.csv --csv area_frames=same.csv", 2,
         "-o same.csv and --csv same.csv name the same file\n", "", "same.csv"},
    };
    // clang-format on
    ExpectOutcomes(cases);
    // Refused inputs and a refused target alike must not leave a started output behind.
    ExpectNoTemporaryFileLeft();
}

// Measure columns and series of a sweep of the crossing example, whose walkers cross x = 0.
TEST_F(MeasureTest, SweepColumnsAndSeriesAreTheMeasuresOfEachRun) {
    // A "variation" that sets the crossing's own value: run 0 is the plain run with seed 1.
    const std::string sweep =
        "sweep crossing.per --vary persons[0].InitX=-440,-400 --seeds 2 "
        "--frames 200 " +
        std::string(kGeometry);
    // The series and the summary come from one command, so both describe the same runs.
    const Outcome outcome = Sim(sweep +
                                "--measure mean_density:area=0 --measure flow:line=0 --measure "
                                "mean_travel_time --series series.sqlite -o sum.csv");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> rows = Lines(Text("sum.csv"));
    // Two values and two seeds. Asserted because the first row after the header is taken by number
    // below.
    ASSERT_EQ(rows.size(), 1u + 4);
    // The measures asked for follow the fixed columns, in the order in which they were given.
    EXPECT_NE(rows[0].find(",mean_final_distance,mean_density:area=0,flow:line=0,"
                           "mean_travel_time"),
              std::string::npos);
    // Run 0 of the sweep has the first value, which is the scene's own, and seed 1. This command
    // measures the same run by itself.
    ASSERT_EQ(Sim("measure crossing.per --frames 200 --seed 1 " + std::string(kGeometry) +
                  "-o one.sqlite --csv crossings=crossings.csv")
                  .status,
              0);
    // The series' rows of run 0 are the measure of the plain run, table by table.
    SqliteDatabase series((folder_ / "series.sqlite").string(), SqliteDatabase::Mode::Read);
    // Attaching the second file lets one query see both, the series as `main` and the plain run as
    // `one`.
    series.Execute("ATTACH DATABASE '" + (folder_ / "one.sqlite").string() + "' AS one");
    for (const TableSchema& schema : MeasureTableSchemas()) {
        SCOPED_TRACE(schema.name);
        const std::string table(schema.name);
        std::string columns;
        // The columns are named one by one because the series has an extra column `run`, so SELECT
        // * would not give rows of the same shape.
        for (const TableColumn& column : schema.columns) {
            columns += (columns.empty() ? "" : ", ") + std::string(column.name);
        }
        const std::string run0 = "SELECT " + columns + " FROM main." + table + " WHERE run = 0";
        const std::string plain = "SELECT " + columns + " FROM one." + table;
        // Three numbers: the rows of run 0, the rows of the plain run, and the plain rows that run
        // 0 lacks. EXCEPT works on sets and drops repeated rows, so the counts have to be compared
        // as well.
        SqliteStatement differ = series.Prepare(
            "SELECT (SELECT count(*) FROM (" + run0 + ")), (SELECT count(*) FROM (" + plain +
            ")), (SELECT count(*) FROM (" + plain + " EXCEPT " + run0 + "))");
        ASSERT_TRUE(differ.Step());
        EXPECT_EQ(differ.Integer(0), differ.Integer(1));
        // SQL compares the stored values exactly, so the reals must agree to the last bit.
        EXPECT_EQ(differ.Integer(2), 0);
    }
    // Its flow column: the crossings in the line's direction over the run's 200 / 30 s.
    const std::vector<std::string> crossings = Lines(Text("crossings.csv"));
    // Starts after the header. A row that ends in ",1" is a crossing in the line's own direction.
    const auto forward = std::count_if(crossings.begin() + 1, crossings.end(),
                                       [](const std::string& row) { return row.ends_with(",1"); });
    // Enough crossings for the flow to mean something; with none, 0 would equal 0.
    ASSERT_GT(forward, 5);
    const std::string& first = rows[1];
    // The flow is the last column but one: the last comma ends it, and the comma before that one
    // precedes its first digit.
    const std::size_t flowEnd = first.rfind(',');
    const std::size_t flowStart = first.rfind(',', flowEnd - 1) + 1;
    // 200 frames at 30 a second last about 6.67 s, so 12 crossings, for example, would be 1.8 a
    // second. The tolerance allows for the rounding of the division only.
    EXPECT_NEAR(std::stod(first.substr(flowStart, flowEnd - flowStart)),
                static_cast<double>(forward) / (200.0 / 30.0), 1e-12);
    // Shards with measure columns merge into the whole summary.
    const std::string columns =
        "--measure mean_density:area=0 --measure flow:line=0 "
        "--measure mean_travel_time ";
    for (const char* shard : {"0", "1"}) {
        // The same measures as in the whole sweep, but without --series. Each shard does part of
        // the four runs.
        ASSERT_EQ(Sim(sweep + columns + "--shard " + shard + "/2 -o part" + shard + ".csv").status,
                  0);
    }
    // Given in reverse, so merge has to put the runs in order by itself.
    ASSERT_EQ(Sim("merge part1.csv part0.csv -o merged.csv").status, 0);
    EXPECT_EQ(Text("merged.csv"), Text("sum.csv"));
    // The series draws the sweep's fundamental diagram, each run a series of points; it holds
    // measures, not a trajectory, so it is not measured again.
    ASSERT_EQ(Sim("measure series.sqlite --fundamental-diagram fd.png --steady 100:200").status, 0);
    EXPECT_FALSE(QImage((folder_ / "fd.png").string().c_str()).isNull());
    // Compares the whole of stderr, so this refusal must be the only thing said.
    EXPECT_EQ(Sim("measure series.sqlite -o again.sqlite").err,
              "series.sqlite: a sweep's series holds its measures already: it is drawn with "
              "--fundamental-diagram alone\n");
}

// The scene and the varied field are sound in each row; what is wrong is the measure, the series
// or a name used twice. s.csv is listed as absent throughout, as the summary must not be started
// either.
TEST_F(MeasureTest, SweepMeasuresThatNameNothingAreRefusedBeforeAnyRun) {
    // clang-format off
    const CommandCase cases[] = {
        {"sweep crossing.per --vary persons[0].InitX=-440 --frames 5 --area '0,0 9,0 9,9' "
         "--measure mean_density:area=1 -o s.csv", 2,
         "mean_density:area=1: no such area; the areas are 0 to 0\n", "", "s.csv"},
        {"sweep crossing.per --vary persons[0].InitX=-440 --frames 5 --measure flow:line=0 "
         "-o s.csv", 2, "flow:line=0: no such line; the lines are none (give --line)\n", "",
         "s.csv"},
        {"sweep crossing.per --vary persons[0].InitX=-440 --frames 5 --measure flow -o s.csv", 2,
         "--measure: \"flow\": which line? flow:line=K\n", "", "s.csv"},
        {"sweep crossing.per --vary persons[0].InitX=-440 --frames 5 --measure pace:area=0 "
         "-o s.csv", 2, "--measure: no measure \"pace:area=0\"; the measures: mean_density:area=K",
         "", "s.csv"},
        {"sweep crossing.per --vary persons[0].InitX=-440 --frames 5 --series s.sqlite -o s.csv",
         2, "--series: nothing to measure: give --area or --line\n", "", "s.csv s.sqlite"},
        {"sweep crossing.per --vary persons[0].InitX=-440 --frames 5 --line '0,0 0,9' "
         "--series s.csv -o s.csv", 2, "-o s.csv and --series s.csv name the same file\n", "",
         "s.csv"},
    };
    // clang-format on
    ExpectOutcomes(cases);
}

class SweepTest : public VandroSimTest {
  protected:
    // The scene that the sweeps start from. Each test builds it again, since each has a folder of
    // its own.
    void SetUp() override {
        ASSERT_EQ(Sim("build '" VANDRO_EXAMPLES_DIR "/queue.json' -o queue.per").status, 0);
    }
};

// Runs the sweep of 18 with one job and with eight: the rows must not depend on which run ends
// first.
TEST_F(SweepTest, OneThreadAndEightGiveTheSameSummary) {
    const Outcome one = Sim(kQueueSweep + " --jobs 1 -o one.csv");
    ASSERT_EQ(one.status, 0) << one.err;
    // A sweep that succeeds says nothing on stderr.
    EXPECT_EQ(one.err, "");
    ASSERT_EQ(Sim(kQueueSweep + " --jobs 8 -o eight.csv").status, 0);
    EXPECT_EQ(Text("one.csv"), Text("eight.csv"));

    const std::vector<std::string> rows = Lines(Text("one.csv"));
    // The header and the 18 runs. Asserted because rows up to number 18 are read below.
    ASSERT_EQ(rows.size(), 1u + 18);
    EXPECT_EQ(rows[0],
              "run,persons[1..15].SeekProxG,persons[0].DestX,seed,seekers,arrived,"
              "mean_arrival_frame,closest_approach,overlap_frames,mean_speed,follow_gap,"
              "mean_final_distance");
    // The seed changes fastest, then the last --vary, then the first. Run 4 is 1 x 3 + 1:
    // combination 1 (10, 420) with the second seed. Run 17 is 5 x 3 + 2: combination 5 (30, 420)
    // with the third.
    EXPECT_EQ(rows[1].rfind("0,10,300,1,", 0), 0u) << rows[1];
    EXPECT_EQ(rows[5].rfind("4,10,420,2,", 0), 0u) << rows[5];
    EXPECT_EQ(rows[18].rfind("17,30,420,3,", 0), 0u) << rows[18];
    // Each run depends on its combination and seed only: a sweep of one of them gives its row.
    ASSERT_EQ(Sim("sweep queue.per --vary persons[1..15].SeekProxG=30 --vary persons[0].DestX=420 "
                  "--seed-list 3 --frames 60 -o single.csv")
                  .status,
              0);
    const std::string single = Lines(Text("single.csv"))[1];
    // Compared from the first comma on, because the run's number differs: 0 in the small sweep and
    // 17 in the large one.
    EXPECT_EQ(single.substr(single.find(',')), rows[18].substr(rows[18].find(',')));
}

// Splits the sweep into three, merges the parts and compares with the sweep done at once; then
// merges that must be refused.
TEST_F(SweepTest, ThreeShardsRunApartMergeIntoTheUnshardedSummary) {
    ASSERT_EQ(Sim(kQueueSweep + " -o whole.csv").status, 0);
    for (const char* shard : {"0", "1", "2"}) {
        const Outcome outcome =
            Sim(kQueueSweep + " --jobs 2 --shard " + shard + "/3 -o shard" + shard + ".csv");
        ASSERT_EQ(outcome.status, 0) << outcome.err;
    }
    // 18 runs shared among three shards.
    EXPECT_EQ(Lines(Text("shard1.csv")).size(), 2u + 6);  // the shard line, the header, 6 runs
    // The shards are given out of order, and the result must still be in the order of the runs and
    // without the shard line.
    ASSERT_EQ(Sim("merge shard2.csv shard0.csv shard1.csv -o all.csv").status, 0);
    EXPECT_EQ(Text("all.csv"), Text("whole.csv"));
    ASSERT_EQ(Sim("merge shard0.csv shard1.csv shard2.csv -o -").status, 0);
    EXPECT_EQ(Text("stdout.txt"), Text("whole.csv"));

    // Shard 1 is left out. A summary with gaps must not pass for a whole one, so merge names the
    // missing part.
    const Outcome missing = Sim("merge shard0.csv shard2.csv -o part.csv");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "shard 1/3 is missing (given: 2 of 3)\n");
    // Fits in by its number, 1 of 3, but was run without noise, so its rows belong to another
    // sweep. What the shard files say of their sweep has to show that.
    ASSERT_EQ(Sim(kQueueSweep + " --no-noise --shard 1/3 -o quiet1.csv").status, 0);
    const Outcome mixed = Sim("merge shard0.csv quiet1.csv shard2.csv -o mixed.csv");
    EXPECT_EQ(mixed.status, 2);
    EXPECT_EQ(mixed.err, "quiet1.csv: a shard of another sweep than shard0.csv\n");
    // Neither of the refused merges may leave a file, not even an empty one.
    EXPECT_FALSE(fs::exists(folder_ / "part.csv"));
    EXPECT_FALSE(fs::exists(folder_ / "mixed.csv"));
}

TEST_F(SweepTest, ALoneWalkerWithoutNoiseArrivesAtFrame44) {
    // One unit a frame toward a destination 300 away, at rest inside the 255-unit cut-off (the
    // measures are worked out in sweep_metrics_test.cpp).
    Write("walker.json", R"({"persons": [{"index": 0, "DestX": 300, "DestProxR": 0.5,
        "DestProxG": 2000, "DestDirG": 100, "SeekMode": 1, "Activity": 1}]})");
    // The scene goes through build, so the sweep reads it from a parameter file like the others.
    ASSERT_EQ(Sim("build walker.json -o walker.per").status, 0);
    ASSERT_EQ(
        Sim("sweep walker.per --vary persons[0].DestX=300 --no-noise --frames 60 -o w.csv").status,
        0);
    // One walker makes 46 steps of one unit in 60 frames: the mean speed is 46/60 and the final
    // distance 300 - 46 = 254. The closest approach and the follow gap need a second person and
    // stay empty.
    EXPECT_EQ(Lines(Text("w.csv")).at(1), "0,300,1,1,1,44,,0,0.7666666666666667,,254");
}

TEST_F(SweepTest, PlotIsAPngOfTheMetricAgainstTheVariedValue) {
    // A single --vary with three values, as the plot needs one varied field for its axis.
    ASSERT_EQ(Sim("sweep queue.per --vary persons[1..15].SeekProxG=10:30:10 --seeds 2 --frames 40 "
                  "--plot gap.png --metric follow_gap -o gap.csv")
                  .status,
              0);
    const QImage picture(QString::fromStdString((folder_ / "gap.png").string()));
    EXPECT_EQ(picture.size(), QSize(800, 500));
    // The summary has no shard line, so merge cannot tell that it is complete or which sweep it is
    // from.
    EXPECT_EQ(Sim("merge gap.csv --plot again.png --metric follow_gap -o again.csv").status, 2)
        << "an unsharded summary is not a shard";
}

TEST_F(SweepTest, BadArgumentsStopTheSweepBeforeAnyRun) {
    // A real shard to start from, so that the edited copy is wrong in one row only.
    ASSERT_EQ(Sim(kQueueSweep + " --shard 0/2 -o s0.csv").status, 0);
    std::string edited = Text("s0.csv");  // the shard line, the header, then run 0, run 2, ...
    // The row of run 2, the second run of this shard and so the fourth line of the file. The
    // newline in the search keeps a 2 within another field from matching, and the + 1 steps past
    // it.
    const std::size_t row = edited.find("\n2,") + 1;
    // Replaces the row up to its newline, which stays. Two fields are left where the header has
    // 12: the run, two varied fields, the seed and eight measures.
    edited.replace(row, edited.find('\n', row) - row, "2,garbage");
    Write("edited.csv", edited);
    // The faults range from a field that does not exist to shards that do not fit; each message
    // has to name the option or the file concerned.
    const CommandCase cases[] = {
        {"sweep queue.per --vary persons[0].Foo=1 -o s.csv", 2,
         "--vary persons[0].Foo=1: no field \"Foo\""},
        {"sweep queue.per --vary persons[0..300].DestX=1 -o s.csv", 2,
         "--vary persons[0..300].DestX: person 300 is outside the scene's persons 0 to 255\n"},
        {"sweep queue.per --vary persons[0].DestX=1:5:0 -o s.csv", 2,
         "--vary persons[0].DestX=1:5:0: the step is 0\n"},
        {"sweep queue.per --vary persons[0].DestX=5:1:1 -o s.csv", 2,
         "--vary persons[0].DestX=5:1:1: 5:1:1 is an empty range"},
        {"sweep queue.per -o s.csv", 2, "--vary is required"},
        {"sweep missing.per --vary persons[0].DestX=1 -o s.csv", 2, "missing.per: no such file\n"},
        {"sweep queue.per --vary persons[0].DestX=1 --shard 2/2 -o s.csv", 2, "--shard: "},
        {"sweep queue.per --vary persons[0].DestX=1 --seeds 0 -o s.csv", 2, "--seeds: "},
        {"sweep queue.per --vary persons[0].DestX=1 --seeds 2 --seed-list 1 -o s.csv", 2,
         "--seeds excludes --seed-list"},
        {"sweep queue.per --vary persons[0].DestX=1 --jobs 0 -o s.csv", 2, "--jobs: "},
        {"sweep queue.per --vary persons[0].DestX=1 --frames -1 -o s.csv", 2, "--frames: "},
        {"sweep queue.per --vary persons[0].DestX=1 --frames 0x10 -o s.csv", 2,
         "--frames: expected a whole number from 0 to 1000000000000, not 0x10\n"},
        {"sweep queue.per --vary persons[0].DestX=1 --vary persons[0].DestY=1 --plot p.png "
         "--metric arrived -o s.csv",
         2, "--plot needs a sweep of one --vary; this one has 2\n"},
        {"sweep queue.per --vary persons[0].DestX=1 --plot p.png --metric speed -o s.csv", 2,
         "--metric: no measure \"speed\""},
        {"sweep queue.per --vary persons[0].DestX=1 --plot p.png --metric arrived --shard 0/2 "
         "-o s.csv",
         2, "--plot needs the whole sweep"},
        {"merge s0.csv -o m.csv", 2, "shard 1/2 is missing (given: 1 of 2)\n"},
        {"merge missing.csv -o m.csv", 2, "missing.csv: no such file\n"},
        {"merge /dev/zero -o m.csv", 2, "/dev/zero: not a regular file\n"},
        {"merge queue.per -o m.csv", 2, "queue.per: "},
        {"merge edited.csv s0.csv -o m.csv", 2,
         "edited.csv: line 4: 2 fields where the header has 12\n"},
        {"merge edited.csv --plot p.png --metric arrived -o m.csv", 2,
         "edited.csv: line 4: 2 fields where the header has 12\n", "", "p.png"},
    };
    ExpectOutcomes(cases);
    // The refused sweeps and merges use these two names throughout, and no case lists them for
    // removal, so one look at the end covers them all.
    EXPECT_FALSE(fs::exists(folder_ / "s.csv"));
    EXPECT_FALSE(fs::exists(folder_ / "m.csv"));
}

TEST_F(SweepTest, NumbersAreDecimal) {
    // 010 seeds are ten, not eight; 08 jobs are not a bad octal number.
    const Outcome outcome = Sim(
        "sweep queue.per --vary persons[0].DestX=1 --seeds 010 --frames 010 --jobs 08 -o ten.csv");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The header and ten runs. Read as octal, 010 seeds would give only 9 lines.
    EXPECT_EQ(Lines(Text("ten.csv")).size(), 1u + 10);
}

TEST_F(SweepTest, OutputsAreOpenedBeforeTheRunsAndEachIsWrittenWhateverBecomesOfTheOther) {
    // One shard of one is the whole sweep in the form that merge accepts, so the merge cases fail
    // for their outputs and not for a missing part.
    ASSERT_EQ(Sim(kQueueSweep + " --shard 0/1 -o s0.csv").status, 0);
    // Where both outputs cannot be opened, both messages have to appear. Where only the plot fails
    // at its writing, the summary must still be complete: kept.csv holds the header and two runs.
    const CommandCase cases[] = {
        {"sweep queue.per --vary persons[0].DestX=1,2 --frames 5 -o none/s.csv", 1,
         "none/s.csv: cannot create the file (No such file or directory)\n"},
        {"sweep queue.per --vary persons[0].DestX=1,2 --frames 5 --plot none/p.png --metric "
         "arrived -o none/s.csv",
         1,
         "none/s.csv: cannot create the file (No such file or directory)\n"
         "none/p.png: cannot create the file (No such file or directory)\n"},
        {"sweep queue.per --vary persons[0].DestX=1,2 --frames 5 -o ''", 2,
         "--output: the file name is empty\n"},
        {"sweep queue.per --vary persons[0].DestX=1,2 --frames 5 --plot '' --metric arrived -o "
         "s.csv",
         2, "--plot: the file name is empty\n", "", "s.csv"},
        {"sweep queue.per --vary persons[0].DestX=1,2 --frames 5 --plot - --metric arrived -o -", 2,
         "-o - and --plot - name the same file\n"},
        {"sweep queue.per --vary persons[0].DestX=1,2 --frames 5 -o /dev/null", 0, ""},
        {"sweep queue.per --vary persons[0].DestX=1,2 --frames 5 -o /dev/full", 1,
         "/dev/full: cannot be written (Disk full)\n"},
        {"sweep queue.per --vary persons[0].DestX=1,2 --frames 5 --plot /dev/full --metric arrived "
         "-o kept.csv",
         1, "/dev/full: cannot be written (Disk full)\n", "kept.csv", "", ">stdout.txt", "",
         [&] { EXPECT_EQ(Lines(Text("kept.csv")).size(), 1u + 2); }},
        {"merge s0.csv -o /dev/full", 1, "/dev/full: cannot be written (Disk full)\n"},
        {"merge s0.csv --plot p.png --metric arrived -o /dev/null", 2,
         "--plot: a plot needs a sweep of one varied field; this one has 2\n", "", "p.png"},
    };
    ExpectOutcomes(cases);
    // The failed writes to /dev/full are among the cases, and they must leave nothing hidden in
    // the folder.
    ExpectNoTemporaryFileLeft();
}

}  // namespace
}  // namespace vandro
