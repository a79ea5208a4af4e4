/*
 * Creates Qt widgets under a given parent, which then owns and deletes them, so callers may keep
 * plain pointers. Places are in the parent's coordinates, and names and captions are read as
 * Latin-1.
 */
#include "ui/editor/editor_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "platform/spin_edit.h"

namespace vandro {

SpinEdit* MakeSpinEdit(const char* name, QWidget* parent, QPoint place, int minimum, int maximum,
                       int step) {
    auto* box = new SpinEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(QRect(place, kSpinEditSize));
    // Range and step are set before a caller can connect a handler, so this runs none of its code.
    box->SetRange(minimum, maximum);
    box->SetStep(step);
    return box;
}

QPushButton* MakeButton(const char* name, const char* caption, QRect place, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    return button;
}

QCheckBox* MakeCheckBox(const char* caption, QRect place, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setGeometry(place);
    return box;
}

QLabel* MakeLabel(const char* name, const char* text, QPoint place, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(place);
    // Fits the text set above; a later text needs another call.
    label->adjustSize();
    return label;
}

}  // namespace vandro
