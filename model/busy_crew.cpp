#include "model/busy_crew.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vandro::steer {

namespace {

// How long a worker watches for the next job before it sleeps: long beside the gap between two
// persons' scans (under a microsecond), short beside the gap between two frames in the window.
constexpr int kWatchRounds = 20000;  // pauses of some tens of cycles each: well under a millisecond

inline void Pause() {
#if defined(__x86_64__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// A job's claims are taken from one word: the job's number, its count of parts and the next
// part to take. A helper that comes late to a job finds another job's number there and leaves,
// so the caller waits only for the parts, never for a helper that is not running.
struct Claims {
    static constexpr std::uint64_t kPartBits = 8;  // parts of a job: at most kMostParts
    static constexpr std::uint64_t kPartMask = (1u << kPartBits) - 1;

    static std::uint64_t Word(std::uint64_t job, int parts) {
        return (job << (2 * kPartBits)) | (static_cast<std::uint64_t>(parts) << kPartBits);
    }
    static std::uint64_t JobOf(std::uint64_t word) { return word >> (2 * kPartBits); }
    static int PartsOf(std::uint64_t word) {
        return static_cast<int>((word >> kPartBits) & kPartMask);
    }
    static int NextOf(std::uint64_t word) { return static_cast<int>(word & kPartMask); }
};
static_assert(kMostParts == Claims::kPartMask);

class Crew {
  public:
    Crew() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned w = 0; w + 1 < cores; ++w) workers_.emplace_back([this, w] { Work(w); });
    }

    ~Crew() {
        stopping_.store(true);
        news_.fetch_add(kNextNews);
        news_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    bool Run(int parts, int most, const std::function<void(int)>& part) {
        if (busy_.exchange(true, std::memory_order_acquire)) return false;
        const int threads = most <= 0 ? static_cast<int>(workers_.size()) + 1 : most;
        const auto helpers = static_cast<std::uint64_t>(
            std::clamp(std::min(threads, parts) - 1, 0, static_cast<int>(workers_.size())));
        // The job's function and its count of parts done are written before its claims are,
        // which a helper reads before it takes a part.
        const std::uint64_t job = ++jobs_;
        part_ = &part;
        done_.store(0, std::memory_order_relaxed);
        claims_.store(Claims::Word(job, parts), std::memory_order_release);
        if (helpers > 0) {
            news_.store((job * kNextNews) | helpers);
            if (sleepers_.load() > 0) news_.notify_all();
        }
        TakeParts(job);
        while (done_.load(std::memory_order_acquire) < parts) Pause();
        busy_.store(false, std::memory_order_release);
        return true;
    }

  private:
    // Takes and runs parts of job number `job` while it has any left.
    void TakeParts(std::uint64_t job) {
        std::uint64_t word = claims_.load(std::memory_order_acquire);
        while (Claims::JobOf(word) == job && Claims::NextOf(word) < Claims::PartsOf(word)) {
            if (!claims_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
                continue;  // `word` now holds the claims' newer state
            }
            (*part_)(Claims::NextOf(word));
            done_.fetch_add(1, std::memory_order_release);
            word = claims_.load(std::memory_order_acquire);
        }
    }

    void Work(unsigned worker) {
        std::uint64_t seen = 0;
        for (;;) {
            seen = AwaitNewsAfter(seen);
            if (stopping_.load()) return;
            if (worker < (seen & kHelpersMask)) TakeParts(seen / kNextNews);
        }
    }

    // Watches for news other than `seen`, then sleeps until some come; returns them.
    std::uint64_t AwaitNewsAfter(std::uint64_t seen) {
        for (int round = 0; round < kWatchRounds; ++round) {
            const std::uint64_t now = news_.load();
            if (now != seen) return now;
            Pause();
        }
        sleepers_.fetch_add(1);
        news_.wait(seen);
        sleepers_.fetch_sub(1);
        return news_.load();
    }

    // The news word: the newest job's number above 16 bits, and how many workers help with it.
    static constexpr std::uint64_t kHelpersMask = 0xffff;
    static constexpr std::uint64_t kNextNews = kHelpersMask + 1;

    // Each word that threads write while others watch it has a cache line of its own.
    std::vector<std::thread> workers_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> stopping_{false};
    std::uint64_t jobs_ = 0;  // written by the caller that holds `busy_`
    const std::function<void(int)>* part_ = nullptr;
    alignas(64) std::atomic<std::uint64_t> news_{0};
    alignas(64) std::atomic<std::uint64_t> claims_{0};
    alignas(64) std::atomic<int> done_{0};
    alignas(64) std::atomic<int> sleepers_{0};
};

}  // namespace

bool RunOnCrew(int parts, int most, const std::function<void(int)>& part) {
    if (most == 1 || parts <= 1 || parts > kMostParts) {
        for (int k = 0; k < parts; ++k) part(k);
        return true;
    }
    static Crew crew;
    return crew.Run(parts, most, part);
}

}  // namespace vandro::steer
