#pragma once
// Finds a window's or a panel's control by the name the program gives it.

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace vandro::testing {

/// The child of `parent` of type T named `name`; a missing one fails the test that asks.
template <class T>
T* Find(const QObject& parent, const QString& name) {
    T* control = parent.findChild<T*>(name);
    if (control == nullptr) {
        throw std::logic_error("no control named " + name.toStdString() + " of the type asked");
    }
    return control;
}

}  // namespace vandro::testing
