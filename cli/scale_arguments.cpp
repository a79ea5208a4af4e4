/*
 * Adds the scale and geometry options to a command and turns the text they leave into values.
 * AddTo binds the members to the parser, so Units and Geometry have something to read once the
 * parse is done. The parser checks the two scales itself, whereas areas and lines reach Geometry
 * unchecked.
 */
#include "cli/scale_arguments.h"

#include "base/message_text.h"
#include "cli/argument_checks.h"
#include "measure/metre_geometry.h"

namespace vandro {

void ScaleArguments::AddTo(CLI::App& command) {
    command
        .add_option("--metres-per-unit", metresPerUnit_,
                    "Metres in a world unit, in place of the scene's own (default 0.04: a "
                    "person's radius of 5 units is 0.2 m)")
        ->check(Scale())
        ->type_name("M");
    command
        .add_option("--seconds-per-frame", secondsPerFrame_,
                    "Seconds a frame lasts, in place of the scene's own (default 1/30, as the "
                    "window runs)")
        ->check(Scale())
        ->type_name("S");
    command
        .add_option("--area", areas_,
                    "A measurement area: its corners in world units, 'x,y x,y x,y ...' (may be "
                    "given again: areas 0, 1, ...); the areas and lines given replace the "
                    "scene's own")
        ->type_name("'x,y x,y x,y...'");
    command
        .add_option("--line", lines_,
                    "A measurement line from its first point to its second, world units, "
                    "'x,y x,y'; crossed in its direction from its left to its right (may be given "
                    "again: lines 0, 1, ...)")
        ->type_name("'x,y x,y'");
}

UnitsChoice ScaleArguments::Units() const {
    UnitsChoice units;
    // Empty text means the option was not given, and the field stays as UnitsChoice starts it. The
    // dereference relies on the Scale() check in AddTo having accepted this text.
    if (!metresPerUnit_.empty()) units.metresPerUnit = *ParseScale(metresPerUnit_);
    if (!secondsPerFrame_.empty()) units.secondsPerFrame = *ParseScale(secondsPerFrame_);
    return units;
}

// Stops at the first bad entry, areas before lines, so one message is written even when several
// are wrong. The order given is kept, as it numbers the areas and lines.
std::optional<MeasurementGeometry> ScaleArguments::Geometry(std::ostream& err) const {
    MeasurementGeometry geometry;
    for (const std::string& text : areas_) {
        const std::optional<MeasurementArea> area = ParseAreaText(text);
        const std::string place = "--area " + Quoted(text);
        if (!area) {
            err << place << ": expected corners as 'x,y x,y x,y ...'\n";
            return std::nullopt;
        }
        try {
            // Called for the GeometryError it may throw; its result is dropped and the area is
            // kept in world units, so the default scale serves here.
            AreaInMetres(*area, SceneUnits{});  // checks it, a crossing of itself too
        } catch (const GeometryError& e) {
            err << place << ": " << e.what() << '\n';
            return std::nullopt;
        }
        geometry.areas.push_back(*area);
    }
    for (const std::string& text : lines_) {
        const std::optional<MeasurementLine> line = ParseLineText(text);
        const std::string place = "--line " + Quoted(text);
        if (!line) {
            err << place << ": expected its two ends as 'x,y x,y'\n";
            return std::nullopt;
        }
        try {
            // As with the areas, a check alone: the line stored below is still in world units.
            LineInMetres(*line, SceneUnits{});
        } catch (const GeometryError& e) {
            err << place << ": " << e.what() << '\n';
            return std::nullopt;
        }
        geometry.lines.push_back(*line);
    }
    return geometry;
}

}  // namespace vandro
