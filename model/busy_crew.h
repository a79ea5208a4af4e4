#pragma once
// A crew of threads for jobs of a few microseconds, thousands of them a frame: one person's
// long avoidance scan in sequential order, where the next person's scan cannot start before
// this one's move. A task scheduler's hand-out costs about as much as such a job (with oneTBB's
// parallel_for, a frame of 4,096 persons took longer than on one thread); the crew's workers
// keep watching for the next job for a while after each one they helped with, and only then
// sleep.
//
// One crew serves the whole program, one job at a time: a caller that finds it busy (another
// scene stepped on another thread, as a sweep does) runs its job on its own thread.

#include <type_traits>

namespace vandro::steer {

/// A callable taking a part's number, referred to, not copied: handing one to the crew
/// allocates nothing, as a frame's thousands of jobs must not. The callable must outlive it.
class PartFunction {
  public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, PartFunction>>>
    PartFunction(const F& f)  // NOLINT: converts from any callable, like std::function
        : object_(&f),
          call_([](const void* object, int k) { (*static_cast<const F*>(object))(k); }) {}
    void operator()(int k) const { call_(object_, k); }

  private:
    const void* object_;
    void (*call_)(const void*, int);
};

/// The most parts a job shares out; a job of more runs on the calling thread alone.
inline constexpr int kMostParts = 255;

/// Runs part(k) for k = 0 to parts - 1, each exactly once, on the crew and the calling thread
/// together, and returns when all are done. `most` threads at most take part (0: one for each
/// core; 1: the calling thread alone). part(k) may be called on any of them, several at once
/// for different k; it must not throw. Returns false, having run nothing, when the crew is busy
/// with another caller's job.
bool RunOnCrew(int parts, int most, PartFunction part);

}  // namespace vandro::steer
