// The program as a whole, run as a child process from a folder of the
// test's own (its program folder) with a data folder of the test's own.
#include "markdown/Program.h"

#include "narv/sys/linux/QtPlatformPlugins.h"
#include "support/ScopedSettingsModule.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using support::ScopedSettingsModule;

struct Outcome {
    bool finished = false;
    int exitCode = -1;
    std::string output; // standard output
    std::string errors; // standard error
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(programFolder());
        program = programFolder() + "/pellora-markdown";
        ASSERT_TRUE(QFile::copy(PELLORA_PROGRAM, program));
        environment.insert("XDG_DATA_HOME", dataHome());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }

    QString programFolder() const { return root.filePath("program"); }
    QString dataHome() const { return root.filePath("data"); }
    std::string dataFile(const char* name) const {
        return (dataHome() + "/Quenby/Pellora-Markdown/" + name).toStdString();
    }
    std::string programFile(const char* name) const { return (programFolder() + "/" + name).toStdString(); }
    static std::optional<std::string> read(const std::string& path) {
        return ScopedSettingsModule::read(path);
    }

    // Runs the program; one that does not end within the time is killed.
    Outcome run(const QStringList& arguments, int waitMs = 60000,
                std::function<void()> inChild = nullptr) const {
        QProcess process;
        process.setProcessEnvironment(environment);
        if (inChild) {
            process.setChildProcessModifier(inChild);
        }
        process.start(program, arguments);
        Outcome outcome;
        outcome.finished = process.waitForFinished(waitMs);
        if (!outcome.finished) {
            process.kill();
            process.waitForFinished();
            return outcome;
        }
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.output = process.readAllStandardOutput().toStdString();
        outcome.errors = process.readAllStandardError().toStdString();
        return outcome;
    }

    QTemporaryDir root;
    QString program;
    // The program's: ours with its own data folder, offscreen.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(ProgramTest, MoreThanTwoArgumentsRunOnlyTheStartAndExitSteps) {
    const Outcome outcome = run({"one", "two"});
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(read(dataFile("Markdown.config")), "") << "saved at exit, with nothing set";
    EXPECT_TRUE(read(dataFile("log.txt")));
    const auto home = read(programFile("Pellora_Home.url"));
    ASSERT_TRUE(home);
    EXPECT_NE(home->find("\r\nURL=http"), std::string::npos);
    EXPECT_TRUE(read(programFile("How_to_Pellora.url")));
}

TEST_F(ProgramTest, ShortcutsAreWrittenOnceAndNeverReplaced) {
    ASSERT_EQ(run({"one", "two"}).exitCode, 0);
    const auto howTo = read(programFile("How_to_Pellora.url"));
    {
        QFile home(QString::fromStdString(programFile("Pellora_Home.url")));
        ASSERT_TRUE(home.open(QIODevice::WriteOnly | QIODevice::Truncate));
        home.write("[InternetShortcut]\r\nURL=https://mine.example/");
    }
    ASSERT_EQ(run({"one", "two", "three"}).exitCode, 0);
    EXPECT_EQ(read(programFile("Pellora_Home.url")), "[InternetShortcut]\r\nURL=https://mine.example/");
    EXPECT_EQ(read(programFile("How_to_Pellora.url")), howTo);
}

TEST_F(ProgramTest, OneArgumentIsIgnoredAndTheInterfaceRuns) {
    // The interface only ends when its window closes, so the program is
    // still running when the time is up.
    const Outcome outcome = run({"ignored"}, 3000);
    EXPECT_FALSE(outcome.finished);
    EXPECT_FALSE(read(programFile("Pellora_Home.url"))) << "no exit step ran";
}

TEST_F(ProgramTest, UnwritableShortcutPrintsTheExceptionAndStillSavesTheSettings) {
    // Files may not grow in the child: the first shortcut cannot be written
    // (root included), while the empty settings file still can.
    const Outcome outcome = run({"one", "two"}, 60000, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
    });
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.output.find("IOException@"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("Pellora_Home.url"), std::string::npos) << outcome.output;
    EXPECT_EQ(read(dataFile("Markdown.config")), "") << "the settings module's end still ran";
    EXPECT_FALSE(fs::exists(programFile("How_to_Pellora.url"))) << "the second is not attempted";
}

TEST_F(ProgramTest, FailedModuleStartEndsTheProcessWithoutAnyModuleEnd) {
    // The log cannot be opened when a folder stands in its place.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dataFile("log.txt"))));
    const Outcome outcome = run({"one", "two"});
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.output.find("Exception@"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("log.txt"), std::string::npos) << outcome.output;
    EXPECT_FALSE(fs::exists(dataFile("Markdown.config"))) << "not saved";
    EXPECT_FALSE(fs::exists(programFile("Pellora_Home.url"))) << "main never ran";
}

// An X display number where no server listens.
std::string silentDisplay() {
    for (int number = 1000; number < 2000; ++number) {
        const std::string name = std::to_string(number);
        if (!fs::exists("/tmp/.X11-unix/X" + name) && !fs::exists("/tmp/.X" + name + "-lock")) {
            return ":" + name;
        }
    }
    throw std::runtime_error("no free X display number");
}

// A Wayland compositor's socket where its clients look first, listening
// while the object lives; nothing ever answers on it.
class WaylandSocket {
public:
    explicit WaylandSocket(const std::string& runtime) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = runtime + "/wayland-0";
        std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(socket_, 4) != 0) {
            throw std::runtime_error("cannot listen at " + path);
        }
    }
    ~WaylandSocket() { ::close(socket_); }
    WaylandSocket(const WaylandSocket&) = delete;
    WaylandSocket& operator=(const WaylandSocket&) = delete;

private:
    int socket_ = -1;
};

// A start where Qt could open no display, and why the program says so.
struct NoDisplayCase {
    const char* name;
    bool silentX;          // DISPLAY names a display where no server listens; else it is not set
    bool compositorSocket; // a socket listens at wayland-0 in XDG_RUNTIME_DIR
    const char* session;   // XDG_SESSION_TYPE; nullptr: not set
    const char* platform;  // QT_QPA_PLATFORM; nullptr: not set
    const char* why;       // {x} stands for the X display
};

void PrintTo(const NoDisplayCase& row, std::ostream* out) {
    *out << row.name;
}

class NoDisplayTest : public ProgramTest, public ::testing::WithParamInterface<NoDisplayCase> {};

// Started without a display Qt can open, Qt would abort the process (134)
// with its own lines about reinstalling. The program ends instead as when
// its interface fails: one line, exit code 1, the shortcuts and the
// settings still written.
TEST_P(NoDisplayTest, TheProgramSaysSoInOneLineAndEndsAsAFailedInterface) {
    const NoDisplayCase& row = GetParam();
    const std::vector<std::string> plugins = narv::sys::linux::qtPlatformPlugins();
    if (std::string(row.why).find("no \"wayland\"") != std::string::npos &&
        std::find(plugins.begin(), plugins.end(), "wayland") != plugins.end()) {
        GTEST_SKIP() << "this Qt has a Wayland platform plugin";
    }
    const std::string display = row.silentX ? silentDisplay() : "";
    for (const char* unset :
         {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE"}) {
        environment.remove(unset);
    }
    if (row.silentX) {
        environment.insert("DISPLAY", QString::fromStdString(display));
    }
    environment.insert("XDG_RUNTIME_DIR", root.path());
    std::optional<WaylandSocket> compositor;
    if (row.compositorSocket) {
        compositor.emplace(root.path().toStdString());
    }
    if (row.session != nullptr) {
        environment.insert("XDG_SESSION_TYPE", row.session);
    }
    if (row.platform != nullptr) {
        environment.insert("QT_QPA_PLATFORM", row.platform);
    }
    // The settings file is there, so that the start says nothing of it.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fs::path(dataFile("Markdown.config")).parent_path())));
    QFile(QString::fromStdString(dataFile("Markdown.config"))).open(QIODevice::WriteOnly);

    const Outcome outcome = run({});

    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output.find('\n'), outcome.output.size() - 1) << "one line: " << outcome.output;
    EXPECT_EQ(outcome.output.rfind("narv::core::Exception@", 0), 0u) << outcome.output;
    std::string why = row.why;
    if (const auto at = why.find("{x}"); at != std::string::npos) {
        why.replace(at, 3, display);
    }
    EXPECT_NE(
        outcome.output.find("No display to show the window on: " + why +
                            "; scripts/run.sh starts the program on a virtual display when DISPLAY is not "
                            "set"),
        std::string::npos)
        << outcome.output;
    EXPECT_EQ(outcome.errors, "");
    EXPECT_TRUE(read(programFile("Pellora_Home.url")));
    EXPECT_EQ(read(dataFile("Markdown.config")), "") << "saved at exit";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NoDisplayTest,
    ::testing::Values(NoDisplayCase{"AnXDisplayWhereNoServerListens", true, false, nullptr, nullptr,
                                    "the X display \"{x}\" cannot be opened"},
                      // Reached over ssh, a machine whose desktop runs Wayland.
                      NoDisplayCase{"NoXDisplayAndACompositorsSocket", false, true, nullptr, nullptr,
                                    "DISPLAY is not set"},
                      NoDisplayCase{"AWaylandSession", false, true, "wayland", nullptr,
                                    "Qt has no \"wayland\" platform plugin and DISPLAY is not set"},
                      NoDisplayCase{"WaylandChosenInTheEnvironment", false, true, nullptr, "wayland",
                                    "Qt has no \"wayland\" platform plugin"}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& row) { return std::string(row.param.name); });

TEST_F(ProgramTest, APlatformChosenInTheEnvironmentNeedsNoDisplay) {
    environment.insert("DISPLAY", QString::fromStdString(silentDisplay()));
    environment.insert("XDG_RUNTIME_DIR", root.path());
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("WAYLAND_SOCKET");
    const Outcome outcome = run({}, 3000);
    EXPECT_FALSE(outcome.finished) << "the interface runs offscreen: " << outcome.output;
}

// The steps of the main function: the run, then the shortcuts whatever
// happened, as a finally part does it.
struct Steps {
    const char* name;
    bool runRaises;
    bool shortcutsRaise;
    const char* leaving; // the exception that leaves, or nothing
};

class TryFinallyTest : public ::testing::TestWithParam<Steps> {};

TEST_P(TryFinallyTest, ShortcutsRunAfterTheRunAndTheLaterExceptionLeavesUnprinted) {
    const Steps& steps = GetParam();
    std::vector<std::string> done;
    std::string leaving;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    try {
        markdown::tryFinally(
            [&] {
                done.push_back("run");
                if (steps.runRaises) {
                    throw std::runtime_error("run");
                }
            },
            [&] {
                done.push_back("shortcuts");
                if (steps.shortcutsRaise) {
                    throw std::runtime_error("shortcuts");
                }
            });
    } catch (const std::runtime_error& e) {
        leaving = e.what();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the one that leaves is printed once, later";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(done, (std::vector<std::string>{"run", "shortcuts"}));
    EXPECT_EQ(leaving, steps.leaving);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TryFinallyTest,
    ::testing::Values(Steps{"NeitherRaises", false, false, ""}, Steps{"TheRunRaises", true, false, "run"},
                      Steps{"TheShortcutsRaise", false, true, "shortcuts"},
                      Steps{"BothRaiseAndTheShortcutsOneReplacesTheRunsOne", true, true, "shortcuts"}),
    [](const ::testing::TestParamInfo<Steps>& row) { return std::string(row.param.name); });

} // namespace
