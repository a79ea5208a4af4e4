#pragma once
// What the fast step keeps from one frame to the next, so that a frame of a long run allocates
// nothing: the listing of the used persons and each thread's working values. A scene holds one.

#include <memory>

namespace vandro {

namespace steer {
struct WorkspaceParts;
}

/// Memory the fast step reuses from frame to frame. It holds nothing a frame's results depend
/// on: every frame fills what it reads. A copy starts empty, so two scenes never share one
/// (each may be stepped on its own thread); a move takes the memory along.
class StepWorkspace {
  public:
    StepWorkspace();
    ~StepWorkspace();
    StepWorkspace(const StepWorkspace& /*other*/);
    StepWorkspace& operator=(const StepWorkspace& /*other*/);
    StepWorkspace(StepWorkspace&& other) noexcept;
    StepWorkspace& operator=(StepWorkspace&& other) noexcept;

    /// The parts, made at the first call.
    steer::WorkspaceParts& Parts();

  private:
    std::unique_ptr<steer::WorkspaceParts> parts_;
};

}  // namespace vandro
