#pragma once
// The timeline under the arena: a slider over the frames the run's history holds, the frame
// shown at its knob. Moving it shows that frame, pausing the run first when it runs; the
// status line says how far back the history reaches.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QSlider;

namespace vandro {

class FrameSlider;
class RunTimeline;

/// What the status line says of the timeline: the frame shown, of the newest when it lies
/// before it, and how far back the history reaches in frames and in the run's time (30
/// frames a second). Empty before the first step.
QString TimelineText(std::int64_t shown, std::int64_t newest, std::int64_t oldest);

class TimelineBar : public QWidget {
    Q_OBJECT

  public:
    /// `pause` pauses the running run (as PAUSE does) before the slider shows another frame.
    TimelineBar(RunTimeline& timeline, std::function<void()> pause, QWidget* parent = nullptr);

    /// The slider, for tests.
    QSlider& Slider();

  signals:
    /// The status line's text changed.
    void textChanged(const QString& text);

  private:
    void Follow();
    void Moved(int value);

    RunTimeline& timeline_;
    std::function<void()> pause_;
    FrameSlider* slider_ = nullptr;
    bool following_ = false;  ///< the slider is being set to the frame shown, not moved
};

}  // namespace vandro
