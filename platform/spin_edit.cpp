#include "platform/spin_edit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <algorithm>
#include <limits>

#include "editing/integer_text.h"
#include "platform/arrow_button.h"

namespace vandro {
namespace {

constexpr int kArrowWidth = 15;
constexpr QSize kUsualSize(65, 22);

// The editor's undo keys: the window undoes its table with them, so the box does not undo
// its own text.
bool IsUndoKey(const QKeyEvent& key) {
    const QKeyCombination pressed = key.keyCombination();
    return pressed == QKeyCombination(Qt::ControlModifier, Qt::Key_Z) ||
           pressed == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z) ||
           pressed == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

}  // namespace

SpinEdit::SpinEdit(QWidget* parent)
    : QWidget(parent),
      editor_(new QLineEdit(QStringLiteral("0"), this)),
      upButton_(MakeArrowButton(Qt::UpArrow, this)),
      downButton_(MakeArrowButton(Qt::DownArrow, this)) {
    editor_->setObjectName(QStringLiteral("Text"));
    upButton_->setObjectName(QStringLiteral("UpArrow"));
    downButton_->setObjectName(QStringLiteral("DownArrow"));
    setFocusProxy(editor_);
    editor_->installEventFilter(this);
    connect(editor_, &QLineEdit::textChanged, this, [this] {
        if (!settingText_) emit changed();
    });
    // A press on an arrow takes the focus into this box, so that a box left holding a value
    // outside its range is limited before this one steps.
    for (QToolButton* arrow : {upButton_, downButton_}) {
        connect(arrow, &QToolButton::pressed, this,
                [this] { editor_->setFocus(Qt::MouseFocusReason); });
    }
    connect(upButton_, &QToolButton::clicked, this, &SpinEdit::StepUp);
    connect(downButton_, &QToolButton::clicked, this, &SpinEdit::StepDown);
}

void SpinEdit::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

int SpinEdit::Limited(std::int64_t value) const {
    if (minimum_ == maximum_) {
        return static_cast<int>(std::clamp<std::int64_t>(value,
                                                         std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max()));
    }
    return static_cast<int>(std::clamp<std::int64_t>(value, minimum_, maximum_));
}

void SpinEdit::SetValue(int value) {
    const QString text = QString::number(Limited(value));
    if (text == editor_->text()) return;
    settingText_ = true;
    editor_->setText(text);
    settingText_ = false;
    emit changed();
}

int SpinEdit::Value() const {
    return ParseIntegerText(editor_->text().toStdString()).value_or(minimum_);
}

bool SpinEdit::HasIntegerText() const { return IsIntegerText(editor_->text().toStdString()); }

QString SpinEdit::Text() const { return editor_->text(); }

void SpinEdit::StepUp() { StepBy(step_); }

void SpinEdit::StepDown() { StepBy(-std::int64_t{step_}); }

void SpinEdit::StepBy(std::int64_t delta) {
    // Summed in 64 bits: a typed value near the 32-bit ends must not overflow.
    SetValue(Limited(std::int64_t{Value()} + delta));
}

void SpinEdit::Leave() {
    if (!HasIntegerText()) return;  // an invalid text stays as the user left it
    const int value = Value();
    if (Limited(value) != value) SetValue(value);
}

bool SpinEdit::IsTypeable(const QString& typed) const {
    const QString decimalPoint = QLocale().decimalPoint();
    for (QChar c : typed) {
        const bool allowed =
            (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || decimalPoint.contains(c);
        if (!allowed) return false;
    }
    return true;
}

bool SpinEdit::FilterKey(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down) {
        const bool up = key.key() == Qt::Key_Up;
        up ? StepUp() : StepDown();
        return true;
    }
    // Keys that type printable characters are limited to the number's characters; control
    // keys and shortcuts (whose text is a control character or empty) pass, so pasting works.
    const QString typed = key.text();
    const bool printable = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(),
                                                           [](QChar c) { return c.isPrint(); });
    return printable && !IsTypeable(typed);
}

bool SpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != editor_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<QKeyEvent&>(*event);
        // Kept from the line edit, which would claim them: a shortcut of the window takes
        // them, or nothing does.
        if (IsUndoKey(key)) return true;
    }
    if (event->type() == QEvent::KeyPress) return FilterKey(static_cast<QKeyEvent&>(*event));
    if (event->type() == QEvent::FocusOut) {
        // A context menu or another application taking the focus does not leave the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent&>(*event).reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) Leave();
    }
    return false;
}

QSize SpinEdit::sizeHint() const { return kUsualSize; }

void SpinEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int arrowLeft = std::max(0, width() - kArrowWidth);
    const int upHeight = height() / 2;
    editor_->setGeometry(0, 0, arrowLeft, height());
    upButton_->setGeometry(arrowLeft, 0, width() - arrowLeft, upHeight);
    downButton_->setGeometry(arrowLeft, upHeight, width() - arrowLeft, height() - upHeight);
}

}  // namespace vandro
