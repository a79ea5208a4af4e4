#pragma once
// The inspector's scrolling plot: the last 300 frames of one person's loops in six strips, each
// scaled to what it shows: the three closeness loops' inputs against their references, the
// avoid direction error, the seek and destination direction errors, and the speed.

#include <QImage>
#include <QStaticText>
#include <QWidget>
#include <array>
#include <deque>
#include <vector>

namespace vandro {

/// The values of one frame, by series.
enum PlotSeries : int {
    kAvoidProxIn,
    kAvoidProxR,
    kSeekProxIn,
    kSeekProxR,
    kDestProxIn,
    kDestProxR,
    kAvoidDirErr,
    kSeekDirErr,  ///< radians
    kDestDirErr,  ///< radians
    kSpeed,       ///< world units per frame
    kPlotSeriesCount
};

using PlotSample = std::array<double, kPlotSeriesCount>;

/// The values a strip spans, bottom to top, in the units it shows.
struct PlotRange {
    double low;
    double high;
};

/// The top and bottom of a strip's range, as laid out text.
using AxisTexts = std::array<QStaticText, 2>;

class LoopPlot : public QWidget {
    Q_OBJECT

  public:
    /// Frames the plot holds; the oldest goes when a new one comes.
    static constexpr int kFrames = 300;

    explicit LoopPlot(QWidget* parent = nullptr);

    /// One frame more, at the right; repaints.
    void AddSample(const PlotSample& sample);
    /// Frames before the oldest, in order, at the left, as far as the plot has room; repaints.
    void AddOlderSamples(const std::vector<PlotSample>& older);
    /// Drops the `count` newest frames (going back in the run), or the `count` oldest.
    void DropNewest(int count);
    void DropOldest(int count);
    /// Empties the plot; repaints.
    void Clear();
    int SampleCount() const { return static_cast<int>(samples_.size()); }
    /// Sample k, 0 the oldest, SampleCount() - 1 the newest.
    const PlotSample& Sample(int k) const;
    /// The range strip `strip` (0 to 5, top to bottom) is scaled to.
    PlotRange RangeOf(int strip) const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<QRect> StripAreas() const;

    QImage background_;                 ///< what stays from frame to frame, for the current size
    std::deque<PlotSample> samples_;    ///< at most kFrames, the oldest first
    std::vector<AxisTexts> axisTexts_;  ///< one pair a strip
};

}  // namespace vandro
