#pragma once
// A scene as the Python module holds it, shared by the module's parts.

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>

#include "model/scene.h"

namespace vandro {

// A scene as Python holds it. Steps run without the GIL, so another thread could reach the same
// scene meanwhile; `busy` makes such a second call fail instead of two threads writing one table.
struct PyScene {
    explicit PyScene(Scene s, std::vector<int> notGiven = {})
        : scene(std::move(s)), withoutActivity(std::move(notGiven)) {}
    Scene scene;
    /// The records the scene JSON it was made from listed without an Activity, for check().
    std::vector<int> withoutActivity;
    std::atomic<bool> busy{false};
};

// Held by every call that steps or reads the whole table.
class BusyScene {
  public:
    explicit BusyScene(PyScene& s) : scene_(s) {
        if (scene_.busy.exchange(true)) {
            throw std::runtime_error("the scene is being run or saved by another thread");
        }
    }
    ~BusyScene() { scene_.busy = false; }
    BusyScene(const BusyScene&) = delete;
    BusyScene& operator=(const BusyScene&) = delete;

  private:
    PyScene& scene_;
};

// A long run on the main thread stays interruptible: about ten times a second it takes the GIL
// for a moment and stops with the pending exception (KeyboardInterrupt after Ctrl+C), leaving
// the table at that frame. Other threads never see signals, so they never take the GIL.
class InterruptCheck {
  public:
    InterruptCheck() {  // with the GIL held
        const pybind11::module_ threading = pybind11::module_::import("threading");
        mainThread_ = threading.attr("current_thread")().is(threading.attr("main_thread")());
    }

    void AfterFrame() {
        if (!mainThread_ || Clock::now() < next_) return;
        next_ = Clock::now() + kInterval;
        const pybind11::gil_scoped_acquire acquire;
        if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
    }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{100};
    bool mainThread_ = false;
    Clock::time_point next_ = Clock::now() + kInterval;
};

}  // namespace vandro
