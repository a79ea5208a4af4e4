#pragma once
// The inspector's scrolling plot: the last 300 frames of one person's loops in six strips, each
// scaled to what it shows: the three closeness loops' inputs against their references, the
// avoid direction error, the seek and destination direction errors, and the speed.

#include <QImage>
#include <QStaticText>
#include <QWidget>
#include <array>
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
    /// Empties the plot; repaints.
    void Clear();
    int SampleCount() const { return count_; }
    /// Sample k, 0 the oldest, SampleCount() - 1 the newest.
    const PlotSample& Sample(int k) const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<QRect> StripAreas() const;

    QImage background_;                ///< what stays from frame to frame, for the current size
    std::vector<PlotSample> samples_;  ///< a ring of kFrames samples
    int first_ = 0;                    ///< index of the oldest in samples_
    int count_ = 0;
    std::vector<AxisTexts> axisTexts_;  ///< one pair a strip
};

}  // namespace vandro
