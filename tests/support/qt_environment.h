// A QApplication for the whole test program (offscreen platform), named as the configurator's,
// in which the configurator and the communication library's dialog run; and small helpers for
// driving modal windows without fixed sleeps.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>

// Readable QString values in assertion messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace qttest {

// Polls (processing events) until the predicate holds; false after five seconds.
bool waitFor(const std::function<bool()> &predicate);

// Runs `action` on the next modal widget of the given class (or any class when empty) that
// is not `ignore`, as soon as it is shown. The returned flag tells whether it ran.
std::shared_ptr<bool> whenModal(const char *className, std::function<void(QWidget *)> action,
                                QWidget *ignore = nullptr);

// Grabs a widget to <build>/screenshots/<name>.png.
void screenshot(QWidget *widget, const QString &name);

} // namespace qttest
