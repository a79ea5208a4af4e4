#include "ui/status_line.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <algorithm>
#include <filesystem>

namespace vandro {
namespace {

// A text with every digit written as 0: in a font whose digits have one width, texts of one
// shape have one width.
QString DigitShape(const QString& text) {
    QString shape = text;
    for (QChar& c : shape) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) c = QLatin1Char('0');
    }
    return shape;
}

// Each digit's own advance, unrounded: a text's width is rounded only once, from their sum.
bool DigitsOfOneWidth(const QFontMetricsF& metrics) {
    const qreal width = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != width) return false;
    }
    return true;
}

// Digits side by side with each other and with the signs around them in the parts' texts.
const char* const kDigitProbe =
    "00 11 22 33 44 55 66 77 88 99 1029384756 (0 1 2 3 4 5 6 7 8 9) ,0,1,2,3,4,5,6,7,8,9, .0.9";

QImage TextPicture(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QImage picture(metrics.horizontalAdvance(text) + 8, metrics.height() + 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignRight | Qt::AlignVCenter, text);
    return picture;
}

// Shaping a text by its font's rules (the kerning and ligatures of OpenType) is most of the
// cost of drawing it, and a running part draws a new text in every frame. Many fonts draw such
// texts pixel for pixel the same without shaping: a part draws without it while its text, and
// a probe of the digits beside each other and beside the signs, look the same both ways.
// Asked again for each new shape of the text (its digits written as 0).
void ShapeOnlyWhereItShows(QLabel& label, const QString& text) {
    QFont shaped = label.font();
    shaped.setStyleStrategy(label.parentWidget()->font().styleStrategy());
    QFont unshaped = shaped;
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    const QString digits = QString::fromLatin1(kDigitProbe);
    const bool same = TextPicture(shaped, text) == TextPicture(unshaped, text) &&
                      TextPicture(shaped, digits) == TextPicture(unshaped, digits);
    // Only the strategy is the label's own, the rest of the font follows the bar's; where the
    // text is shaped, all of it does.
    QFont strategyOnly;
    if (same) strategyOnly.setStyleStrategy(QFont::PreferNoShaping);
    if (label.font().styleStrategy() != (same ? QFont::PreferNoShaping : shaped.styleStrategy())) {
        label.setFont(strategyOnly);
    }
}

}  // namespace

// A label whose size may change with its text has the window's layout worked out anew at
// every change, the status line's texts measured and shaped again, a fifth of the window's
// time in a run of 256 persons. Held at a fixed size that only grows, the label paints its new
// text and nothing else moves. Measuring a text shapes it, too: a new frame's number has the
// width of the last one's, so a text is measured only when its shape is new.
void StatusLine::RunningPart::Show(const QString& text) {
    if (text == label->text()) return;  // a label set anew paints anew
    QString shape = DigitShape(text);
    if (textWidth < 0 || shape != measuredShape) ShapeOnlyWhereItShows(*label, text);
    if (textWidth < 0 || label->font() != measuredFont) {
        measuredFont = label->font();
        digitsOfOneWidth = DigitsOfOneWidth(QFontMetricsF(label->fontMetrics()));
        textWidth = -1;
    }
    if (textWidth < 0 || !digitsOfOneWidth || shape != measuredShape) {
        textWidth = label->fontMetrics().horizontalAdvance(text);
        measuredShape = std::move(shape);
    }
    const int width = textWidth + 2 * label->margin() + 4;
    const bool fixed = label->minimumWidth() == label->maximumWidth();
    if (!fixed || width > label->minimumWidth()) {
        label->setFixedSize(width, label->sizeHint().height());
    }
    label->setText(text);
}

namespace {

QString BaseName(const std::string& path) {
    return QString::fromStdString(std::filesystem::path(path).filename().string());
}

}  // namespace

QString LoadStatusText(const LoadReport& report) {
    if (!report.chosen) return QStringLiteral("No file chosen: the default scene is used");
    const QString name = BaseName(report.fileName);
    if (!report.refusal.empty()) {
        return QStringLiteral("%1 could not be loaded: %2; the default scene is used")
            .arg(name, QString::fromStdString(report.refusal));
    }
    switch (report.result.status) {
        case LoadStatus::Loaded:
            return QStringLiteral("Loaded %1").arg(name);
        case LoadStatus::TooShort:
            return QStringLiteral(
                       "%1 is too short to be a parameter file (%2 bytes); the default scene "
                       "is used")
                .arg(name)
                .arg(report.result.fileSize);
        case LoadStatus::Missing:
            return QStringLiteral("%1 was not found; the default scene is used").arg(name);
        case LoadStatus::Unreadable:
            return QStringLiteral("%1 could not be read; the default scene is used").arg(name);
    }
    return {};
}

QString SaveStatusText(const SaveReport& report) {
    if (!report.chosen) return {};
    const QString name = BaseName(report.fileName);
    if (!report.refusal.empty()) {
        return QStringLiteral("%1 was not saved: %2")
            .arg(name, QString::fromStdString(report.refusal));
    }
    return report.status == SaveStatus::Saved
               ? QStringLiteral("Saved %1").arg(name)
               : QStringLiteral("%1 could not be created; nothing was saved").arg(name);
}

QString SceneStatusText(int persons, int used, std::optional<FlowCounts> flow,
                        std::optional<double> framesPerSecond) {
    QString text =
        persons == 1 ? QStringLiteral("1 person") : QStringLiteral("%1 persons").arg(persons);
    if (used != persons) text = QStringLiteral("%1 of %2 in use").arg(used).arg(text);
    if (flow) text += QStringLiteral(", %1 in the scene, %2 out").arg(flow->inScene).arg(flow->out);
    if (framesPerSecond)
        text += QStringLiteral(", %1 frames a second").arg(*framesPerSecond, 0, 'f', 1);
    return text;
}

namespace {

// A label over the bar is see-through: each new text of it had the bar paint its own picture
// anew behind it, laying out and drawing the message on the left, at every frame of a run. The
// bar paints nothing but its colour there, as the message stops left of the permanent parts,
// so a running part fills its own background in that colour and the bar is left alone.
QLabel* RunningLabel(QStatusBar& bar) {
    auto* label = new QLabel(&bar);
    label->setAutoFillBackground(true);
    return label;
}

}  // namespace

StatusLine::StatusLine(QStatusBar& bar, QString notesFolder)
    : bar_(bar),
      scene_(RunningLabel(bar)),
      timeline_(RunningLabel(bar)),
      notes_(new QLabel(&bar)),
      notesFolder_(std::move(notesFolder)) {
    scene_.label->setObjectName(QStringLiteral("SceneStatus"));
    scene_.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar_.addPermanentWidget(scene_.label);
    timeline_.label->setObjectName(QStringLiteral("TimelineText"));
    timeline_.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Shown from the start, empty or not: the status line keeps its height, so the arena keeps
    // its size when the first step gives the part a text.
    bar_.addPermanentWidget(timeline_.label);
    notes_->setObjectName(QStringLiteral("NoteFiles"));
    bar_.addPermanentWidget(notes_);
    notes_->hide();
}

void StatusLine::Show(const QString& text) {
    if (text.isEmpty()) {
        bar_.clearMessage();
    } else {
        bar_.showMessage(text);
    }
}

QString StatusLine::Text() const { return bar_.currentMessage(); }

void StatusLine::ShowLoad(const LoadReport& report) { Show(LoadStatusText(report)); }

void StatusLine::ShowSave(const SaveReport& report) { Show(SaveStatusText(report)); }

void StatusLine::ShowSaveFailed(const std::string& fileName, const std::string& error) {
    // The file is written beside its target and replaces it only when complete.
    Show(QStringLiteral("Saving %1 failed: %2; a file of that name is as it was")
             .arg(BaseName(fileName), QString::fromStdString(error)));
}

void StatusLine::ShowScene(int persons, int used, std::optional<FlowCounts> flow,
                           std::optional<double> framesPerSecond) {
    scene_.Show(SceneStatusText(persons, used, flow, framesPerSecond));
}

QString StatusLine::SceneText() const { return scene_.label->text(); }

void StatusLine::NoteMissing(const QString& name) {
    if (!missing_.contains(name)) missing_ << name;
    ShowNotes();
}

void StatusLine::NoteNotWritten(const QString& name) {
    missing_.removeAll(name);  // it was tried: "created when next written" no longer holds
    if (!notWritten_.contains(name)) notWritten_ << name;
    ShowNotes();
}

void StatusLine::NoteWritten(const QString& name) {
    missing_.removeAll(name);
    notWritten_.removeAll(name);
    ShowNotes();
}

QString StatusLine::NotesText() const { return notes_->text(); }

void StatusLine::ShowTimeline(const QString& text) { timeline_.Show(text); }

QString StatusLine::TimelineText() const { return timeline_.label->text(); }

void StatusLine::ShowNotes() {
    QStringList parts;
    const QString and_ = QStringLiteral(" and ");
    if (!missing_.isEmpty()) {
        parts << QStringLiteral("%1 not found in %2; created when next written")
                     .arg(missing_.join(and_), notesFolder_);
    }
    if (!notWritten_.isEmpty()) {
        parts << QStringLiteral("%1 could not be written to %2")
                     .arg(notWritten_.join(and_), notesFolder_);
    }
    notes_->setText(parts.join(QStringLiteral("; ")));
    notes_->setVisible(!parts.isEmpty());
}

}  // namespace vandro
