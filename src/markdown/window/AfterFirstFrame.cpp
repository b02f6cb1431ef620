#include "markdown/window/AfterFirstFrame.h"

#include <QEvent>
#include <QTimer>

namespace markdown::window {

AfterFirstFrame::AfterFirstFrame(QWidget* window, std::function<void()> task)
    : QObject(window), task_(std::move(task)) {
    window->installEventFilter(this);
}

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // Queued, so that the frame is finished and on the screen first.
        QTimer::singleShot(0, this, [this] { task_(); });
    }
    return false;
}

} // namespace markdown::window
