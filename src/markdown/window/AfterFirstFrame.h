// Work that a window's first frame does not need, held back until that
// frame is painted so that the window appears without waiting for it.
#pragma once

#include <QObject>
#include <QWidget>
#include <functional>

namespace markdown::window {

class AfterFirstFrame : public QObject {
public:
    // Runs task once, from the event loop, after the window's first paint;
    // never when the window is gone before that. A child of the window.
    AfterFirstFrame(QWidget* window, std::function<void()> task);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> task_;
};

} // namespace markdown::window
