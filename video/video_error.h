#pragma once
// The one error of the video module: a message for the user, without the file's name, which
// the caller puts in front ("out.mp4: cannot create the file (Permission denied)").

#include <stdexcept>
#include <string>

namespace vandro {

class VideoError : public std::runtime_error {
  public:
    explicit VideoError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vandro
