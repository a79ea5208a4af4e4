#pragma once
// Connecting a control's signal to a handler that may raise an error. Qt does not carry C++
// exceptions through its signals, so a slot must not let one out: the handler runs through
// RunGuarded, and its error is shown and ends the handler alone.

#include <QObject>
#include <utility>

#include "base/error_report.h"

namespace vandro {

/// Connects `signal` of `sender` to `handler` (called without arguments) for as long as
/// `context` lives; an error `handler` raises goes to `reporter`.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, const QObject* context,
                                       ErrorReporter& reporter, Handler handler) {
    return QObject::connect(sender, signal, context, [&reporter, handler = std::move(handler)] {
        RunGuarded(reporter, handler);
    });
}

}  // namespace vandro
