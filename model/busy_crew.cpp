#include "model/busy_crew.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vandro::steer {

namespace {

// How long a worker watches for the next job before it sleeps: long beside the gap between two
// persons' scans (under a microsecond), short beside the gap between two frames in the window.
constexpr int kWatchRounds = 20000;  // pauses: about a millisecond at most

inline void Pause() {
#if defined(__x86_64__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// The news word that workers watch: the newest job's number above 16 bits, then how many
// workers help with it and its count of parts, 8 bits each.
struct News {
    static constexpr std::uint64_t kField = 0xff;

    static std::uint64_t Word(std::uint64_t job, int helpers, int parts) {
        return (job << 16) | (static_cast<std::uint64_t>(helpers) << 8) |
               static_cast<std::uint64_t>(parts);
    }
    static std::uint64_t JobOf(std::uint64_t word) { return word >> 16; }
    static int HelpersOf(std::uint64_t word) { return static_cast<int>((word >> 8) & kField); }
    static int PartsOf(std::uint64_t word) { return static_cast<int>(word & kField); }
};
static_assert(kMostParts == News::kField);

// One part of the jobs, on a cache line of its own: each thread mostly takes a part that no
// other thread touches before the caller looks whether it is done.
struct alignas(64) Part {
    std::atomic<std::uint64_t> takenIn{0};  ///< the number of the last job that took it
    std::atomic<std::uint64_t> doneIn{0};   ///< the number of the last job that finished it
};

class Crew {
  public:
    Crew() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned workers = std::min<unsigned>(cores - 1, News::kField);
        asleep_ = std::vector<Flag>(workers);
        for (unsigned w = 0; w < workers; ++w) {
            std::thread([this, w] { Work(static_cast<int>(w)); }).detach();
        }
        workers_ = static_cast<int>(workers);
    }

    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    bool Run(int parts, int most, const PartFunction& part) {
        if (busy_.exchange(true, std::memory_order_acquire)) return false;
        const int threads = most <= 0 ? workers_ + 1 : most;
        const int helpers = std::clamp(std::min(threads, parts) - 1, 0, workers_);
        // The job's function is written before the news are, which a helper reads first.
        const std::uint64_t job = ++jobs_;
        part_ = &part;
        if (helpers > 0) {
            news_.store(News::Word(job, helpers, parts));
            WakeAnyAsleep(helpers);
        }
        TakeParts(job, parts, 0);
        for (int k = 0; k < parts; ++k) {
            while (parts_[k].doneIn.load(std::memory_order_acquire) < job) Pause();
        }
        busy_.store(false, std::memory_order_release);
        return true;
    }

  private:
    // Takes and runs the parts of job number `job` that nobody has taken, from part `first` on.
    // A helper that comes late to a job finds all its parts taken by then (the job ends only
    // when all are done), so it never runs a part of a job that has ended.
    void TakeParts(std::uint64_t job, int parts, int first) {
        for (int n = 0; n < parts; ++n) {
            Part& slot = parts_[(first + n) % parts];
            std::uint64_t taken = slot.takenIn.load(std::memory_order_relaxed);
            if (taken >= job ||
                !slot.takenIn.compare_exchange_strong(taken, job, std::memory_order_acq_rel)) {
                continue;
            }
            (*part_)((first + n) % parts);
            slot.doneIn.store(job, std::memory_order_release);
        }
    }

    void Work(int worker) {
        std::uint64_t seen = 0;
        for (;;) {
            // A worker that helped with the last job watches for the next; one that did not,
            // more than a job of this size needs, sleeps at once.
            const bool helped = worker < News::HelpersOf(seen);
            seen = AwaitNewsAfter(seen, worker, helped ? kWatchRounds : 0);
            if (worker < News::HelpersOf(seen)) {
                // Each helper starts at a part of its own.
                TakeParts(News::JobOf(seen), News::PartsOf(seen), worker + 1);
            }
        }
    }

    // Watches for news other than `seen` for `rounds` pauses, then sleeps until some come;
    // returns them.
    std::uint64_t AwaitNewsAfter(std::uint64_t seen, int worker, int rounds) {
        for (int round = 0; round < rounds; ++round) {
            const std::uint64_t now = news_.load();
            if (now != seen) return now;
            Pause();
        }
        // The caller stores the news before it reads the flag, the worker sets the flag before
        // it compares the news: one of them sees the other's.
        std::atomic<bool>& asleep = asleep_[static_cast<std::size_t>(worker)].value;
        asleep.store(true);
        news_.wait(seen);
        asleep.store(false);
        return news_.load();
    }

    // Wakes the sleepers when a worker below `helpers` sleeps.
    void WakeAnyAsleep(int helpers) {
        for (int w = 0; w < helpers; ++w) {
            if (asleep_[static_cast<std::size_t>(w)].value.load()) {
                news_.notify_all();
                return;
            }
        }
    }

    // A flag on a cache line of its own.
    struct alignas(64) Flag {
        std::atomic<bool> value{false};
    };

    int workers_ = 0;
    std::atomic<bool> busy_{false};
    std::uint64_t jobs_ = 0;  // written by the caller that holds `busy_`
    const PartFunction* part_ = nullptr;
    alignas(64) std::atomic<std::uint64_t> news_{0};
    std::vector<Flag> asleep_;  ///< each worker's: it sleeps, or is about to
    std::array<Part, kMostParts> parts_;
};

}  // namespace

bool RunOnCrew(int parts, int most, PartFunction part) {
    if (most == 1 || parts <= 1 || parts > kMostParts) {
        for (int k = 0; k < parts; ++k) part(k);
        return true;
    }
    // Never destroyed: its workers live as long as the process (a child made by fork() has the
    // crew's memory but none of its threads, and must not wait for them at its exit; the caller
    // then takes every part itself).
    static Crew& crew = *new Crew;
    return crew.Run(parts, most, part);
}

}  // namespace vandro::steer
