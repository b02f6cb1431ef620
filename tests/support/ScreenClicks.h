// Waits that keep events flowing, and clicks on a real X display with
// xdotool, as a user's pointer makes them.
#pragma once

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QSystemTrayIcon>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace support {

// Runs events until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

// The pointer goes to the point and presses the button there.
inline void clickAt(const QPoint& point, int button) {
    // No --sync: it waits forever when the pointer is already there.
    const int rc =
        QProcess::execute("xdotool", {"mousemove", QString::number(point.x()), QString::number(point.y()),
                                      "sleep", "0.1", "click", QString::number(button)});
    ASSERT_EQ(rc, 0) << "xdotool failed";
}

// Whether the notification area took the icon in and gave it a place.
inline bool waitForTheIconInTheTray(const QSystemTrayIcon& icon) {
    return waitFor([&icon] {
        const QRect where = icon.geometry();
        return QSystemTrayIcon::isSystemTrayAvailable() && where.isValid() && !where.isEmpty() &&
               where.topLeft() != QPoint(0, 0);
    });
}

// The item chosen in the icon's menu as the pointer does it: a right click
// on the icon, then a click on the item once the menu is open.
inline void chooseInTheTrayMenu(const QSystemTrayIcon& icon, QMenu& menu, const QAction& item) {
    clickAt(icon.geometry().center(), 3);
    ASSERT_TRUE(waitFor([&menu] { return menu.isVisible(); })) << "the menu did not open";
    clickAt(menu.mapToGlobal(menu.actionGeometry(const_cast<QAction*>(&item)).center()), 1);
}

} // namespace support
