#pragma once
// Numbers as text that reads back exactly, for the runner's CSVs and summaries and for the
// loop inspector alike.

#include <string>

namespace vandro {

/// The shortest text that reads back as exactly the same value ("0.1", "-450", "1e+20"); the
/// float overload is shortest among single-precision values, so 0.1f gives "0.1" too.
std::string ShortestText(double value);
std::string ShortestText(float value);

}  // namespace vandro
