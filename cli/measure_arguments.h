#pragma once
// The command line of vandro-sim measure: its options, added to the program's parser, and the
// command that runs when it is chosen.

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "cli/measure_command.h"
#include "cli/scale_arguments.h"

namespace vandro {

class MeasureArguments {
  public:
    /// Adds the sub-command to `app`; the options are parsed into this object, which must
    /// live until Run.
    explicit MeasureArguments(CLI::App& app);
    MeasureArguments(const MeasureArguments&) = delete;
    MeasureArguments& operator=(const MeasureArguments&) = delete;

    bool Chosen() const { return measure_->parsed(); }
    /// Runs the command; the process's exit status.
    int Run(std::ostream& err);

  private:
    // The numbers are kept as text, checked by the parser and read by Run.
    MeasureCommandOptions options_;
    ScaleArguments scale_;
    std::string frames_ = "300";
    std::string seed_;
    std::string cutOff_;
    std::string flowWindow_ = "1";
    std::string diagramArea_ = "0";
    std::string diagramDensity_ = "voronoi";
    CLI::App* measure_;
};

}  // namespace vandro
