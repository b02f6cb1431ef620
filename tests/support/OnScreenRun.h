// Runs this test program again on an X display of its own with a
// notification area (support::OwnDisplay), on Qt's X platform, for the tests
// that must meet the real platform: its window activation, its tray menu.
#pragma once

#include "support/OwnDisplay.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace support {

// Runs the tests the filter names in the child, with the variables set,
// and expects every one of them to pass; skips where no display can be had.
inline void expectPassingOnOwnScreen(const QString& filter,
                                     const std::vector<std::pair<QString, QString>>& variables) {
    const OwnDisplay screen;
    if (screen.display().empty()) {
        GTEST_SKIP() << "no X display of its own: " << screen.why();
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(screen.display()));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    for (const auto& [name, value] : variables) {
        environment.insert(name, value);
    }
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
    ASSERT_TRUE(child.waitForFinished(50000)) << "the on-screen run did not end";
    const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[  PASSED  ] 0 tests"), std::string::npos) << "every case skipped: " << output;
    EXPECT_EQ(output.find("[  FAILED  ]"), std::string::npos) << output;
}

} // namespace support
