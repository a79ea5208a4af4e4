#pragma once
// The measures of a run, taken frame by frame as the frames come (from a run as it steps or
// from a trajectory file as it is read), so that a run of any length keeps its memory flat.
// Each measure is defined in docs/measures.md; every value is in metres and seconds.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "measure/measure_tables.h"
#include "measure/metre_geometry.h"
#include "model/person_table.h"
#include "model/scene_flow.h"

namespace vandro {

struct MeasureSettings {
    MetreGeometry geometry;  ///< the areas and lines measured
    /// What the Voronoi cells are cut to; none: the WalkableArea of the first frame and
    /// `limits`.
    std::optional<Polygon> walkable;
    WalkableLimits limits;  ///< the scene's walls, sources and periodic spans
    /// Metres in a world unit: the walkable area's arena in metres.
    double metresPerUnit = kDefaultMetresPerUnit;
    /// Seconds from one frame number to the next: a frame's time is its number times this.
    double secondsPerFrame = kDefaultSecondsPerFrame;
    std::optional<double> cutOff;  ///< metres: the circle the Voronoi cells are cut to
    double flowWindow = 1.0;       ///< seconds of the sliding window of the flow
};

/// The places of the table's Active persons, in index order, in metres: the persons a frame of
/// a run has (persons that leave through an exit or are born from a source come and go).
std::vector<PersonPlace> ActivePlacesInMetres(const PersonTable& table, double metresPerUnit);

/// The flow window in frames: the seconds over the frame's length, rounded, at least 1.
std::int64_t FlowWindowFrames(const MeasureSettings& settings);

class FrameMeasures {
  public:
    /// Rows go to the sinks given (a table without a sink is not made). The sinks must outlive
    /// the object.
    FrameMeasures(MeasureSettings settings, const MeasureSinks& sinks);

    /// The persons of one frame, in metres. Frames come in rising order; a person missing from
    /// a frame starts anew in the next one it is in: no speed, no crossing, no passage going on
    /// (a record that left through an exit may be a person born from a source later).
    void Frame(std::int64_t frame, std::span<const PersonPlace> persons);

    /// The records of the persons that left through the scene's exits so far in the run
    /// (SceneFlow's `exited`, which only grows): each not given before becomes a row of the
    /// exits table, its entry the set-up or its birth. Given before the frame they left in, so
    /// that a record a source fills again in that same frame starts anew as someone else.
    void Exited(std::span<const ExitRecord> exited);

    const MeasureSettings& Settings() const { return settings_; }

  private:
    struct Seen {
        std::int64_t frame;
        double x, y;
        std::vector<bool> inArea;                        ///< in each area at that frame
        std::vector<std::optional<std::int64_t>> entry;  ///< frame of entering each area
    };
    void Emit(MeasureTable table, std::span<const TableValue> values);
    bool Wants(MeasureTable table) const { return sinks_[static_cast<std::size_t>(table)]; }
    void MeasureAreas(std::int64_t frame, std::span<const PersonPlace> persons,
                      std::span<const std::optional<double>> speeds);
    /// The crossings of the move from (x0, y0) to `p`.
    void MeasureLines(std::int64_t frame, const PersonPlace& p, double x0, double y0);
    void MeasurePassages(std::int64_t frame, const PersonPlace& p, Seen& seen, bool seenBefore);
    void EmitFlows(std::int64_t frame);
    double Time(std::int64_t frame) const;

    MeasureSettings settings_;
    MeasureSinks sinks_;
    Box interest_;  ///< the envelope of every area: the cells that can matter
    std::vector<double> areaSizes_;
    std::int64_t windowFrames_;
    std::optional<std::int64_t> firstFrame_;
    std::optional<std::int64_t> lastFrame_;                  ///< the frame given before
    std::size_t exitsTaken_ = 0;                             ///< of the exit records given
    std::unordered_map<std::int64_t, Seen> seen_;            ///< by person
    std::vector<std::deque<std::int64_t>> windowCrossings_;  ///< by line: frames in the window
    std::vector<std::optional<double>> lastCrossing_;        ///< by line: its time
    /// The periodic spans' lengths, metres: moves are taken to the nearest image across them.
    std::optional<double> spanX_;
    std::optional<double> spanY_;
};

}  // namespace vandro
