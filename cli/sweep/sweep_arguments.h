#pragma once
// The command line of vandro-sim sweep and vandro-sim merge: their options, added to the
// program's parser, and the command that runs when one of them is chosen.

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "cli/scale_arguments.h"
#include "cli/sweep/sweep_command.h"

namespace vandro {

class SweepArguments {
  public:
    /// Adds the two sub-commands to `app`; the options are parsed into this object, which
    /// must live until Run.
    explicit SweepArguments(CLI::App& app);
    SweepArguments(const SweepArguments&) = delete;
    SweepArguments& operator=(const SweepArguments&) = delete;

    /// Whether the command line chose sweep or merge.
    bool Chosen() const;

    /// Runs the chosen command; the process's exit status.
    int Run(std::ostream& err);

  private:
    // The options come first: the parser is handed them as it is made. The numbers are kept
    // as text, checked to be decimal by the parser and read by Run.
    SweepCommandOptions sweepOptions_;
    MergeCommandOptions mergeOptions_;
    std::string seeds_;
    std::string frames_ = std::to_string(SweepCommandOptions{}.frames);
    std::string jobs_;
    ScaleArguments scale_;
    std::string cutOff_;
    std::string flowWindow_;
    CLI::App* sweep_;
    CLI::App* merge_;
};

}  // namespace vandro
