#include "ui/timeline_bar.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <limits>

#include "control/run_timeline.h"

namespace vandro {
namespace {

constexpr std::int64_t kFramesPerSecond = 30;

// Put together piece by piece: a text made at every frame of a run is not worth looking
// through a pattern for its places twice over.
QString RunTimeText(std::int64_t frames) {
    const std::int64_t seconds = frames / kFramesPerSecond;
    const auto number = [](std::int64_t n) { return QString::number(n); };
    if (seconds < 60) return number(seconds) + QStringLiteral(" s");
    if (seconds < 3600) {
        return number(seconds / 60) + QStringLiteral(" min ") + number(seconds % 60) +
               QStringLiteral(" s");
    }
    return number(seconds / 3600) + QStringLiteral(" h ") + number(seconds / 60 % 60) +
           QStringLiteral(" min");
}

// The slider counts in int; a run longer than that (two years at 30 frames a second) shows its
// newest frames.
int SliderValue(std::int64_t frame, std::int64_t newest) {
    constexpr std::int64_t kMost = std::numeric_limits<int>::max();
    return static_cast<int>(newest > kMost ? frame - (newest - kMost) : frame);
}

std::int64_t FrameOfSlider(int value, std::int64_t newest) {
    constexpr std::int64_t kMost = std::numeric_limits<int>::max();
    return newest > kMost ? value + (newest - kMost) : value;
}

}  // namespace

// The run's frames grow by one at every step, and the slider's range and value with them; the
// knob stays where it was in pixels while the newest frame is shown, or moves a pixel every
// few hundred frames. A slider paints itself anew at each change of its range or value: this
// one only when its knob moves, as nothing else of its picture follows them.
class FrameSlider : public QSlider {
  public:
    explicit FrameSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

    /// The range and the value at once: the knob is looked at only where both are set.
    void SetFrames(int oldest, int newest, int shown) {
        settingFrames_ = true;
        setRange(oldest, newest);
        setValue(shown);
        settingFrames_ = false;
        if (KnobRect() != paintedKnob_) update();
    }

  protected:
    void sliderChange(SliderChange change) override {
        const bool knobOnly = change == SliderRangeChange || change == SliderValueChange;
        if (knobOnly && (settingFrames_ || KnobRect() == paintedKnob_)) return;
        QSlider::sliderChange(change);
    }

    void paintEvent(QPaintEvent* event) override {
        paintedKnob_ = KnobRect();
        QSlider::paintEvent(event);
    }

  private:
    QRect KnobRect() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }

    bool settingFrames_ = false;
    QRect paintedKnob_;  ///< where the knob was when the slider was last painted
};

QString TimelineText(std::int64_t shown, std::int64_t newest, std::int64_t oldest) {
    if (newest <= 0) return {};
    const QString back = QStringLiteral("history back to frame ") + QString::number(oldest) +
                         QStringLiteral(" (") + RunTimeText(newest - oldest) + QLatin1Char(')');
    if (shown < newest) {
        return QStringLiteral("Frame %1 of %2, %3; CONTINUE or STEP goes on from here")
            .arg(shown)
            .arg(newest)
            .arg(back);
    }
    return QStringLiteral("Frame ") + QString::number(newest) + QStringLiteral(", ") + back;
}

TimelineBar::TimelineBar(RunTimeline& timeline, std::function<void()> pause, QWidget* parent)
    : QWidget(parent), timeline_(timeline), pause_(std::move(pause)) {
    setObjectName(QStringLiteral("TimelineBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(88, 2, 8, 2);  // under the arena, right of the button column
    slider_ = new FrameSlider(this);
    slider_->setObjectName(QStringLiteral("TimelineSlider"));
    // The keys stay with the window: Left, Right, Page Up and Page Down move through the
    // frames there, and a box of the editor keeps its own.
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setPageStep(10);
    slider_->setToolTip(QStringLiteral(
        "The run's frames: drag to show an earlier one (the run pauses). While paused, Left and "
        "Right step one frame back and forward, Page Up and Page Down ten."));
    layout->addWidget(slider_);
    connect(slider_, &QSlider::valueChanged, this, &TimelineBar::Moved);
    connect(&timeline_, &RunTimeline::historyChanged, this, &TimelineBar::Follow);
    connect(&timeline_, &RunTimeline::frameShown, this, &TimelineBar::Follow);
    Follow();
}

QSlider& TimelineBar::Slider() { return *slider_; }

void TimelineBar::Follow() {
    following_ = true;
    const std::int64_t newest = timeline_.Newest();
    slider_->SetFrames(SliderValue(timeline_.Oldest(), newest), SliderValue(newest, newest),
                       SliderValue(timeline_.Shown(), newest));
    slider_->setEnabled(newest > 0);
    following_ = false;
    emit textChanged(TimelineText(timeline_.Shown(), newest, timeline_.Oldest()));
}

void TimelineBar::Moved(int value) {
    if (following_) return;
    if (!timeline_.CanMove()) pause_();
    timeline_.ShowFrame(FrameOfSlider(value, timeline_.Newest()));
    Follow();  // where the timeline could not go, the slider goes back
}

}  // namespace vandro
