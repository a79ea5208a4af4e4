/*
 * Ties the colouring's state to what the canvas shows. Steps and scene resets from the frame loop,
 * and choices of signal or range, end in an update request for the canvas; the painting itself
 * happens later in Paint, which reads the colouring as it then stands. The menu goes through the
 * same setters as other callers, so repaint and notice are alike.
 */
#include "ui/colour_by_control.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include "view/colour_legend.h"

namespace vandro {

ColourByControl::ColourByControl(const PersonTable& table, const LastStepSignals& stepSignals,
                                 const ArenaView& view, FrameLoop& loop, QWidget& canvas,
                                 QObject* parent)
    : QObject(parent), view_(view), canvas_(canvas), colouring_(table, stepSignals) {
    loop.AddStepObserver(colouring_);
    connect(&loop, &FrameLoop::sceneReset, this, [this] {
        // Restarted before the repaint is asked for, so that the new scene is not shown with the
        // old scene's range.
        colouring_.Restart();
        RepaintFillsAndLegend();
    });
    // Every person stepped is drawn again, and with the run's range every colour may change.
    connect(&loop, &FrameLoop::stepped, this, [this] {
        // With colouring off Paint draws nothing, so a step needs no repaint from here.
        if (colouring_.On()) RepaintFillsAndLegend();
    });
}

void ColourByControl::SetSignal(ColourSignal signal) {
    // Choosing the present signal again ends here, so a listener that sets the signal in answer to
    // `changed` does not start a loop.
    if (signal == Signal()) return;
    colouring_.SetSignal(signal);
    // Asked for even when the new signal turns colouring off: the old fills and legend must be
    // wiped from the canvas.
    RepaintAll();
    emit changed();
}

void ColourByControl::SetRange(ColourRange range) {
    if (range == Range()) return;
    colouring_.SetRange(range);
    RepaintAll();
    emit changed();
}

QRect ColourByControl::LegendArea() const {
    return LayOutLegend(canvas_.size(), kLegendTopInWindow, canvas_.fontMetrics()).area;
}

void ColourByControl::Paint(QPainter& painter) const {
    if (!colouring_.On()) return;
    PaintSignalFills(painter, view_, colouring_);
    // LegendArea measures with the canvas's font, so the painter must use the same one; otherwise
    // the legend could spill out of the area that is repainted.
    painter.setFont(canvas_.font());
    PaintColourLegend(painter,
                      LayOutLegend(canvas_.size(), kLegendTopInWindow, painter.fontMetrics()),
                      colouring_);
}

void ColourByControl::RepaintFillsAndLegend() {
    canvas_.update(SignalFillRegion(view_) + LegendArea());
}

void ColourByControl::RepaintAll() { RepaintFillsAndLegend(); }

void ColourByControl::ShowMenu(QPoint globalPos) {
    QMenu menu(&canvas_);
    menu.setObjectName(QStringLiteral("ColourMenu"));
    menu.addSection(QStringLiteral("Colour by (C)"));
    auto* signalGroup = new QActionGroup(&menu);
    for (const ColourSignalInfo& info : ColourSignals()) {
        QAction* action = menu.addAction(QString::fromUtf8(info.label));
        action->setCheckable(true);
        action->setChecked(info.signal == Signal());
        signalGroup->addAction(action);
        // The handler keeps its own copy of the value rather than a reference to the loop's entry.
        const ColourSignal signal = info.signal;
        connect(action, &QAction::triggered, this, [this, signal] { SetSignal(signal); });
    }
    menu.addSection(QStringLiteral("Range"));
    auto* ranges = new QActionGroup(&menu);
    const auto addRange = [&](const char* text, ColourRange range) {
        QAction* action = menu.addAction(QString::fromUtf8(text));
        action->setCheckable(true);
        action->setChecked(range == Range());
        ranges->addAction(action);
        connect(action, &QAction::triggered, this, [this, range] { SetRange(range); });
    };
    addRange("fixed, the signal's own", ColourRange::Fixed);
    addRange("the run's so far", ColourRange::RunSoFar);
    // Blocks until the menu closes, so the menu can live on the stack; its action groups are its
    // children and go with it.
    menu.exec(globalPos);
}

}  // namespace vandro
