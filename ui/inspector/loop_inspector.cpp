#include "ui/inspector/loop_inspector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <numbers>

#include "base/number_text.h"
#include "editing/editor_rows.h"
#include "editing/loop_texts.h"
#include "model/steering_loops.h"
#include "ui/inspector/loop_plot.h"

namespace vandro {
namespace {

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

enum LoopColumn : int { kInput, kReference, kError, kGain, kOutput, kLoopColumns };

// The shortest text that reads back as the same single-precision value: what the record holds,
// without the noise digits of a fixed precision.
// A zero is shown as 0 whatever its sign: the loops write -0 where an output is off, which the
// runner's CSV keeps.
QString ValueText(float value) {
    return QString::fromStdString(ShortestText(value == 0.0f ? 0.0f : value));
}

// After this long a window manager has framed a window just shown.
constexpr int kFrameCheckMilliseconds = 300;

// Tooltips as lines of at most this many characters: one line of the loop's description would
// run across the screen.
constexpr int kTooltipLineLength = 60;

QString Wrapped(const QString& text) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > kTooltipLineLength) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}

QString DegreesText(float radians) {
    return QString::number(static_cast<double>(radians) * 180.0 / std::numbers::pi, 'f', 1) +
           QStringLiteral("\u00b0");
}

// Radians with degrees beside them, on a second line so that the columns stay narrow.
QString AngleText(float radians) {
    return ValueText(radians) + QLatin1Char('\n') + DegreesText(radians);
}

QString SignalText(const std::optional<StepSignals>& last, double StepSignals::*value) {
    // Shown at single precision, as the record's values are; the runner's CSV has them exactly.
    if (!last) return QStringLiteral("\u2013");
    return ValueText(static_cast<float>((*last).*value));
}

// The editor's text of the mode with its number: "Dest'n (1)".
QString SeekModeNumberText(std::int16_t mode) {
    const std::optional<std::string_view> text = SeekModeText(mode);
    if (!text) return QStringLiteral("%1: seeks nothing").arg(mode);
    return QStringLiteral("%1 (%2)")
        .arg(QString::fromLatin1(text->data(), static_cast<qsizetype>(text->size())))
        .arg(mode);
}

QString TitleText(const PersonTable& table, int i) {
    const PersonRecord& p = table[i];
    const QString person = QStringLiteral("Person %1").arg(i);
    switch (p.Activity) {
        case Activity::Active:
            if (p.SeekMode == SeekMode::SeekPerson) {
                return QStringLiteral("%1: Active, follows person %2")
                    .arg(person)
                    .arg(SeekTarget(table, i));
            }
            if (p.SeekMode == SeekMode::SeekDestination) {
                return QStringLiteral("%1: Active, seeks its destination").arg(person);
            }
            return QStringLiteral("%1: Active, seeks nothing").arg(person);
        case Activity::Inactive:
            return QStringLiteral("%1: Inactive, an obstacle; not stepped").arg(person);
        case Activity::Unused:
            return QStringLiteral("%1: Unused; takes no part").arg(person);
        default:
            return QStringLiteral("%1: Activity %2; not stepped").arg(person).arg(p.Activity);
    }
}

PlotSample SampleOf(const PersonRecord& p, const std::optional<StepSignals>& last) {
    PlotSample sample{};
    sample[kAvoidProxIn] = p.AvoidProx.In;
    sample[kAvoidProxR] = p.AvoidProx.R;
    sample[kSeekProxIn] = p.SeekProx.In;
    sample[kSeekProxR] = p.SeekProx.R;
    sample[kDestProxIn] = p.DestProx.In;
    sample[kDestProxR] = p.DestProx.R;
    sample[kAvoidDirErr] = p.AvoidDir.Err;
    sample[kSeekDirErr] = p.SeekDir.Err;
    sample[kDestDirErr] = p.DestDir.Err;
    sample[kSpeed] = last ? last->speed : 0.0;  // a person not stepped stands still
    return sample;
}

// Cells painted as plain right-aligned text: the style's item painting lays every text out
// for eliding and wrapping, and eighteen cells change every frame (bench_window measures the
// table's share of a frame).
class PlainCellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(option.rect.adjusted(0, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter,
                          index.data().toString());
    }
};

QLabel* AddNumber(QGridLayout& grid, int row, int column, const QString& name, QWidget* parent) {
    auto* label = new QLabel(name, parent);
    auto* value = new QLabel(parent);
    // A fixed size: a label of fixed size does not lay the window out again when its text
    // changes, as it does every frame.
    value->setFixedSize(150, value->fontMetrics().height() + 2);
    grid.addWidget(label, row, 2 * column);
    grid.addWidget(value, row, 2 * column + 1);
    return value;
}

}  // namespace

LoopInspector::LoopInspector(const PersonTable& table, LastStepSignals& stepSignals,
                             const ArenaView& view, FrameLoop& loop, const RunTimeline& timeline,
                             QWidget& canvas, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      table_(table),
      stepSignals_(stepSignals),
      view_(view),
      timeline_(timeline),
      canvas_(canvas) {
    setObjectName(QStringLiteral("LoopInspector"));
    setWindowTitle(QStringLiteral("Loops"));
    // Opening it leaves the keys with the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("InspectorTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    layout->addWidget(title_);
    BuildTable();
    layout->addWidget(loops_);
    BuildNumbers();

    overlayBox_ = new QCheckBox(QStringLiteral("Overlay on the arena (O)"), this);
    overlayBox_->setObjectName(QStringLiteral("OverlayBox"));
    overlayBox_->setFocusPolicy(Qt::NoFocus);
    connect(overlayBox_, &QCheckBox::toggled, this, [this] { UpdateOverlay(); });
    layout->addWidget(overlayBox_);
    BuildColourList();

    plot_ = new LoopPlot(this);
    plot_->setObjectName(QStringLiteral("LoopPlot"));
    plot_->setFixedWidth(loops_->width());  // one column of controls
    layout->addWidget(plot_);

    // The window's keys, for when the inspector has the focus.
    connect(new QShortcut(QKeySequence(QStringLiteral("O")), this), &QShortcut::activated, this,
            &LoopInspector::ToggleOverlay);
    connect(new QShortcut(QKeySequence(QStringLiteral("L")), this), &QShortcut::activated, this,
            &QWidget::hide);

    loop.AddStepObserver(stepSignals_);
    connect(&timeline, &RunTimeline::frameShown, this, &LoopInspector::FrameShown);
    connect(&loop, &FrameLoop::sceneReset, this, &LoopInspector::SceneWasReset);
    ShowValues();
}

void LoopInspector::BuildTable() {
    loops_ = new QTableWidget(static_cast<int>(kSteeringLoops.size()), kLoopColumns, this);
    loops_->setObjectName(QStringLiteral("LoopTable"));
    loops_->setHorizontalHeaderLabels({QStringLiteral("input"), QStringLiteral("reference"),
                                       QStringLiteral("error"), QStringLiteral("gain"),
                                       QStringLiteral("output")});
    loops_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    loops_->setSelectionMode(QAbstractItemView::NoSelection);
    loops_->setFocusPolicy(Qt::NoFocus);
    loops_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    loops_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    loops_->setWordWrap(false);
    loops_->setItemDelegate(new PlainCellDelegate(loops_));

    const QFontMetrics metrics(loops_->font());
    const int valueWidth = metrics.horizontalAdvance(QStringLiteral("-1.2345678e-05")) + 12;
    const int lineHeight = metrics.height();
    for (int c = 0; c < kLoopColumns; ++c) {
        loops_->setColumnWidth(
            c, c == kGain ? metrics.horizontalAdvance(QStringLiteral("00000")) + 12 : valueWidth);
    }
    for (int r = 0; r < loops_->rowCount(); ++r) {
        const LoopText& text = kLoopTexts[static_cast<std::size_t>(r)];
        // The rows carry the record's names, as the editor's labels do; the words are in the
        // tooltip.
        const QString tip =
            Wrapped(QStringLiteral("%1: %2").arg(Utf8(text.title), Utf8(text.description)));
        auto* header = new QTableWidgetItem(
            QString::fromUtf8(kSteeringLoops[static_cast<std::size_t>(r)].name));
        header->setToolTip(tip);
        loops_->setVerticalHeaderItem(r, header);
        for (int c = 0; c < kLoopColumns; ++c) {
            auto* item = new QTableWidgetItem();
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setToolTip(tip);
            loops_->setItem(r, c, item);
        }
        const bool angular = kSteeringLoops[static_cast<std::size_t>(r)].angular;
        loops_->setRowHeight(r, (angular ? 2 : 1) * lineHeight + 6);
    }
    loops_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    loops_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Exactly as big as its cells: nothing to scroll.
    int width = loops_->verticalHeader()->sizeHint().width() + 2 * loops_->frameWidth();
    for (int c = 0; c < kLoopColumns; ++c) width += loops_->columnWidth(c);
    int height = loops_->horizontalHeader()->sizeHint().height() + 2 * loops_->frameWidth();
    for (int r = 0; r < loops_->rowCount(); ++r) height += loops_->rowHeight(r);
    loops_->setFixedSize(width, height);
}

void LoopInspector::BuildNumbers() {
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    heading_ = AddNumber(*grid, 0, 0, QStringLiteral("heading"), this);
    speed_ = AddNumber(*grid, 0, 1, QStringLiteral("speed"), this);
    leftSum_ = AddNumber(*grid, 1, 0, QStringLiteral("LeftSum"), this);
    rightSum_ = AddNumber(*grid, 1, 1, QStringLiteral("RightSum"), this);
    seekMode_ = AddNumber(*grid, 2, 0, QStringLiteral("SeekMode"), this);
    sought_ = AddNumber(*grid, 2, 1, QStringLiteral("sought person"), this);
    heading_->setObjectName(QStringLiteral("Heading"));
    speed_->setObjectName(QStringLiteral("Speed"));
    leftSum_->setObjectName(QStringLiteral("LeftSum"));
    rightSum_->setObjectName(QStringLiteral("RightSum"));
    seekMode_->setObjectName(QStringLiteral("SeekMode"));
    sought_->setObjectName(QStringLiteral("SoughtPerson"));
    speed_->setToolTip(QStringLiteral("World units per frame, of the last step"));
    leftSum_->setToolTip(
        QStringLiteral("Crowding on the left, after normalising, of the last step"));
    rightSum_->setToolTip(
        QStringLiteral("Crowding on the right, after normalising, of the last step"));
    static_cast<QVBoxLayout*>(layout())->addLayout(grid);
}

void LoopInspector::BuildColourList() {
    auto* row = new QHBoxLayout();
    auto* label = new QLabel(QStringLiteral("Colour by (C)"), this);
    colourList_ = new QComboBox(this);
    colourList_->setObjectName(QStringLiteral("ColourList"));
    colourList_->setFocusPolicy(Qt::NoFocus);
    for (const ColourSignalInfo& info : ColourSignals()) {
        colourList_->addItem(QString::fromUtf8(info.label), static_cast<int>(info.signal));
    }
    connect(colourList_, &QComboBox::activated, this, [this](int index) {
        emit colourSignalChosen(static_cast<ColourSignal>(colourList_->itemData(index).toInt()));
    });
    row->addWidget(label);
    row->addWidget(colourList_, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void LoopInspector::ShowColourSignal(ColourSignal signal) {
    colourList_->setCurrentIndex(colourList_->findData(static_cast<int>(signal)));
}

void LoopInspector::SelectPerson(int i) {
    if (!IsPersonIndex(table_, i)) return;
    const bool another = i != person_;
    person_ = i;
    if (another) FollowPlot(timeline_.Shown(), true);  // the plot shows one person's history
    ShowValues();
    UpdateOverlay();
}

void LoopInspector::FrameShown(std::int64_t frame) {
    FollowPlot(frame, false);
    ShowValues();
    UpdateOverlay();
}

// The plot holds the frames up to `frame` that the history still has, from frame 1 on (the
// set-up is not a step): what it holds already stays, the rest comes from the history.
void LoopInspector::FollowPlot(std::int64_t frame, bool anew) {
    const auto sample = [this](const PersonRecord& p, const LastStepSignals& last) {
        return SampleOf(p, last.Of(person_));
    };
    const std::int64_t first =
        std::max({timeline_.Oldest(), frame - LoopPlot::kFrames + 1, std::int64_t{1}});
    const std::int64_t newest = plotNewest_;
    const std::int64_t oldest = newest - plot_->SampleCount() + 1;
    if (frame == newest + 1 && !anew && plot_->SampleCount() > 0) {
        plot_->AddSample(sample(table_[person_], stepSignals_));  // the next step: as it is
        plotNewest_ = frame;
        return;
    }
    std::vector<PlotSample> older;
    const auto collect = [&](std::vector<PlotSample>& into) {
        return [&, this](std::int64_t, const Scene& scene, const LastStepSignals& last) {
            into.push_back(sample(scene.table[person_], last));
        };
    };
    if (anew || plot_->SampleCount() == 0 || newest < first || oldest > frame) {
        plot_->Clear();
        std::vector<PlotSample> all;
        if (first <= frame) timeline_.History().Replay(first, frame, collect(all));
        plot_->AddOlderSamples(all);
    } else {
        if (newest > frame) plot_->DropNewest(static_cast<int>(newest - frame));
        if (oldest < first) plot_->DropOldest(static_cast<int>(first - oldest));
        if (newest < frame) {
            std::vector<PlotSample> later;
            timeline_.History().Replay(newest + 1, frame, collect(later));
            for (const PlotSample& s : later) plot_->AddSample(s);
        }
        if (oldest > first) {
            timeline_.History().Replay(first, oldest - 1, collect(older));
            plot_->AddOlderSamples(older);
        }
    }
    plotNewest_ = frame;
}

void LoopInspector::SceneWasReset() {
    stepSignals_.Clear();  // the persons are back at their start: no step has run yet
    plot_->Clear();
    plotNewest_ = 0;
    ShowValues();
    UpdateOverlay();
}

void LoopInspector::ShowValues() {
    // Nothing to show in a closed window; opening it shows the values as they stand.
    if (isHidden()) return;
    const PersonRecord& p = table_[person_];
    title_->setText(TitleText(table_, person_));
    ShowLoops(p);
    ShowNumbers(p);
}

void LoopInspector::ShowLoops(const PersonRecord& p) {
    for (int r = 0; r < loops_->rowCount(); ++r) {
        const SteeringLoopEntry& entry = kSteeringLoops[static_cast<std::size_t>(r)];
        const SteeringLoop& loop = p.*(entry.loop);
        const auto angleOrValue = [&](float v) {
            return entry.angular ? AngleText(v) : ValueText(v);
        };
        loops_->item(r, kInput)->setText(angleOrValue(loop.In));
        loops_->item(r, kReference)->setText(angleOrValue(loop.R));
        loops_->item(r, kError)->setText(angleOrValue(loop.Err));
        loops_->item(r, kGain)->setText(ValueText(loop.G));
        loops_->item(r, kOutput)->setText(ValueText(loop.Out));
    }
}

void LoopInspector::ShowNumbers(const PersonRecord& p) {
    const std::optional<StepSignals> last = stepSignals_.Of(person_);
    heading_->setText(ValueText(p.Heading) + QStringLiteral("  ") + DegreesText(p.Heading));
    speed_->setText(SignalText(last, &StepSignals::speed));
    leftSum_->setText(SignalText(last, &StepSignals::leftSum));
    rightSum_->setText(SignalText(last, &StepSignals::rightSum));
    seekMode_->setText(SeekModeNumberText(p.SeekMode));
    sought_->setText(QString::number(SeekTarget(table_, person_)));
}

bool LoopInspector::OverlayOn() const { return overlayBox_->isChecked(); }

void LoopInspector::SetOverlayOn(bool on) { overlayBox_->setChecked(on); }

void LoopInspector::UpdateOverlay() {
    std::optional<LoopOverlayShapes> shapes;
    if (OverlayOn()) shapes = MakeLoopOverlay(table_, view_.Mapping(), person_);
    if (shapes == overlay_) return;
    const QRegion region = shapes ? LoopOverlayRegion(*shapes, canvas_.rect()) : QRegion();
    // What the old overlay covered is painted again from the picture, which never held it.
    canvas_.update(overlayRegion_ + region);
    overlay_ = shapes;
    overlayRegion_ = region;
}

void LoopInspector::PaintOverlay(QPainter& painter) const {
    if (overlay_) PaintLoopOverlay(painter, *overlay_);
}

void LoopInspector::ToggleShown() {
    if (!isHidden()) {
        hide();
        return;
    }
    if (!placed_) PlaceBesideParent();
    show();
}

void LoopInspector::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ShowValues();
}

// Right of the main window where the screen has room, else against the screen's right edge,
// over the arena's far side; always with its frame, title bar and all, on the screen, so that
// it can be moved. Before it is first shown its frame is not known: it is taken to be the main
// window's, and the window is placed by its inside, which is what the window manager keeps.
void LoopInspector::PlaceBesideParent() {
    placed_ = true;
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (window == nullptr) return;
    const QRect main = window->frameGeometry();
    const QRect inside = window->geometry();
    const QMargins frame(inside.left() - main.left(), inside.top() - main.top(),
                         main.right() - inside.right(), main.bottom() - inside.bottom());
    const QRect screen = window->screen()->availableGeometry();
    const QSize outer = sizeHint().grownBy(frame);
    int x = main.right() + 1;
    if (x + outer.width() > screen.right() + 1) x = screen.right() + 1 - outer.width();
    x = std::max(screen.left(), x);
    const int y = std::clamp(main.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - outer.height()));
    setGeometry(QRect(QPoint(x + frame.left(), y + frame.top()), sizeHint()));
    // Where the window manager put the frame after all is known once it is shown.
    QTimer::singleShot(kFrameCheckMilliseconds, this, &LoopInspector::KeepFrameOnScreen);
}

void LoopInspector::KeepFrameOnScreen() {
    if (isHidden()) return;
    const QRect area = screen()->availableGeometry();
    const QRect outer = frameGeometry();
    const int down = std::max(0, area.top() - outer.top());
    const int right = std::max(0, area.left() - outer.left());
    if (down > 0 || right > 0) move(pos() + QPoint(right, down));
}

}  // namespace vandro
