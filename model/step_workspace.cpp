#include "model/step_workspace.h"

#include "model/step_workspace_parts.h"

namespace vandro {

StepWorkspace::StepWorkspace() = default;
StepWorkspace::~StepWorkspace() = default;
// A copy, or an assignment, leaves each workspace its own memory: none of it is worth copying,
// and sharing it would let two scenes write into each other's working values.
StepWorkspace::StepWorkspace(const StepWorkspace& /*other*/) {}
StepWorkspace& StepWorkspace::operator=(const StepWorkspace& /*other*/) { return *this; }
StepWorkspace::StepWorkspace(StepWorkspace&& other) noexcept = default;
StepWorkspace& StepWorkspace::operator=(StepWorkspace&& other) noexcept = default;

steer::WorkspaceParts& StepWorkspace::Parts() {
    if (!parts_) parts_ = std::make_unique<steer::WorkspaceParts>();
    return *parts_;
}

}  // namespace vandro
