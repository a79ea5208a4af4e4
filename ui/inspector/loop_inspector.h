#pragma once
// The loop inspector: a tool window beside the main window that shows one person's six loops
// as they stand in the frame shown (input, reference, error, gain, output), its heading,
// speed, side sums and what it seeks, with a plot of the 300 frames up to it; the overlay of
// that person's loops over the arena (view/loop_overlay), switched with its check box or the
// O key; and the list of colour by signal.

#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "control/frame_loop.h"
#include "control/run_timeline.h"
#include "model/person_table.h"
#include "model/step_observers.h"
#include "view/arena_view.h"
#include "view/colour_signals.h"
#include "view/loop_overlay.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QTableWidget;

namespace vandro {

class LoopPlot;

class LoopInspector : public QWidget {
    Q_OBJECT

  public:
    /// A hidden tool window of `parent` (the main window), showing person 0. It reads `table`
    /// and the signals the steps of `loop` leave in `stepSignals` (added to the loop here; it must
    /// outlive the loop), follows the frames `timeline` shows and the loop's scene resets, and
    /// repaints over `canvas`, which shows the picture of `view`, where the overlay lies.
    LoopInspector(const PersonTable& table, LastStepSignals& stepSignals, const ArenaView& view,
                  FrameLoop& loop, const RunTimeline& timeline, QWidget& canvas, QWidget* parent);

    /// The person shown, a record of the table.
    int Person() const { return person_; }
    /// Shows person `i`; an index outside the table is ignored. Another person than the one
    /// shown empties the plot.
    void SelectPerson(int i);

    /// Opens the window (the first time beside the main window) or closes it.
    void ToggleShown();

    bool OverlayOn() const;
    void SetOverlayOn(bool on);
    void ToggleOverlay() { SetOverlayOn(!OverlayOn()); }
    /// The arena is shown in another view: the overlay follows it.
    void ViewChanged() { UpdateOverlay(); }
    /// Paints the overlay when it is on; the canvas calls it after copying the picture.
    void PaintOverlay(QPainter& painter) const;

    const LoopPlot& Plot() const { return *plot_; }

    /// The list of colour by signal shows `signal`; it tells of a choice made in it with
    /// colourSignalChosen.
    void ShowColourSignal(ColourSignal signal);

  signals:
    void colourSignalChosen(vandro::ColourSignal signal);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildTable();
    void BuildNumbers();
    void FrameShown(std::int64_t frame);
    void FollowPlot(std::int64_t frame, bool anew);
    void BuildColourList();
    void SceneWasReset();
    void ShowValues();
    void ShowLoops(const PersonRecord& p);
    void ShowNumbers(const PersonRecord& p);
    void UpdateOverlay();
    void PlaceBesideParent();
    void KeepFrameOnScreen();

    const PersonTable& table_;
    LastStepSignals& stepSignals_;
    const ArenaView& view_;
    const RunTimeline& timeline_;
    QWidget& canvas_;
    int person_ = 0;
    std::int64_t plotNewest_ = 0;  ///< the frame of the plot's newest sample
    bool placed_ = false;  ///< put beside the main window once; afterwards where the user left it

    std::optional<LoopOverlayShapes> overlay_;  ///< as last painted; none while off
    QRegion overlayRegion_;                     ///< the canvas pixels it covers

    QLabel* title_ = nullptr;
    QTableWidget* loops_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* speed_ = nullptr;
    QLabel* leftSum_ = nullptr;
    QLabel* rightSum_ = nullptr;
    QLabel* seekMode_ = nullptr;
    QLabel* sought_ = nullptr;
    QCheckBox* overlayBox_ = nullptr;
    LoopPlot* plot_ = nullptr;
    QComboBox* colourList_ = nullptr;
};

}  // namespace vandro
