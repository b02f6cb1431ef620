/*
 * Checks that AfterFirstFrame waits for its window's first paint before running its task. The task
 * runs exactly once, even after later repaints or a hide and show. It never runs if the window is
 * destroyed before a paint. Each test starts with a fresh counting window and a task that counts
 * its runs and saves the paint count it saw.
 */
#include "markdown/window/AfterFirstFrame.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

using markdown::window::AfterFirstFrame;

// Counts its own paints, so the task can tell whether a frame came first.
class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        QWidget::paintEvent(event);
    }
};

class AfterFirstFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<CountingWindow>();
        window->resize(200, 100);
        new AfterFirstFrame(window.get(), [this] {
            ++runs;
            paintsBeforeRun = window->paints;
        });
    }

    std::unique_ptr<CountingWindow> window;
    int runs = 0;
    // Stays -1 until the task runs. A stored 0 would mean the task ran before any frame was
    // painted.
    int paintsBeforeRun = -1;
};

TEST_F(AfterFirstFrameTest, WaitsWhileTheWindowIsNotShown) {
    QCoreApplication::processEvents();
    QTest::qWait(50);
    EXPECT_EQ(runs, 0);
}

TEST_F(AfterFirstFrameTest, RunsOnceAfterTheFirstPaintAndNotOnLaterOnes) {
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return runs > 0; }, 5000));
    EXPECT_GE(paintsBeforeRun, 1) << "the task ran before the first frame";
    window->repaint();
    window->hide();
    window->show();
    QTest::qWait(50);
    EXPECT_EQ(runs, 1);
}

TEST_F(AfterFirstFrameTest, NeverRunsWhenTheWindowIsGoneFirst) {
    window->show();
    window.reset(); // before the event loop could deliver a paint
    QTest::qWait(50);
    EXPECT_EQ(runs, 0);
}

} // namespace
