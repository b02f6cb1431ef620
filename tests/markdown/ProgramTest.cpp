// The program as a whole, run as a child process from a folder of the
// test's own (its program folder) with a data folder of the test's own.
#include "markdown/Program.h"

#include "narv/sys/linux/QtPlatformPlugins.h"
#include "support/EngineProcesses.h"
#include "support/ScopedSettingsModule.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
        // The engine's process is started from beside the program.
        ASSERT_TRUE(QFile::copy(PELLORA_ENGINE, programFolder() + "/pellora-engine"));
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

    std::unique_ptr<QProcess> start(const QStringList& arguments,
                                    std::function<void()> inChild = nullptr) const {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        // The requests to end reach the program whatever the test's own
        // parent ignores (a shell's background job ignores SIGINT).
        process->setChildProcessModifier([inChild] {
            for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
                std::signal(signal, SIG_DFL);
            }
            if (inChild) {
                inChild();
            }
        });
        process->start(program, arguments);
        return process;
    }

    // Waits for the program's end; one that does not end within the time is
    // killed.
    static Outcome finish(QProcess& process, int waitMs) {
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

    Outcome run(const QStringList& arguments, int waitMs = 60000,
                std::function<void()> inChild = nullptr) const {
        return finish(*start(arguments, std::move(inChild)), waitMs);
    }

    // The signal to the running program; a finished one has no id, and 0
    // would reach the test's whole process group.
    static void sendSignal(const QProcess& process, int number) {
        const qint64 pid = process.processId();
        ASSERT_GT(pid, 0) << "the program is not running";
        ::kill(static_cast<pid_t>(pid), number);
    }

    void writeSettings(const std::string& text) const {
        ASSERT_TRUE(
            QDir().mkpath(QString::fromStdString(fs::path(dataFile("Markdown.config")).parent_path())));
        std::ofstream(dataFile("Markdown.config"), std::ios::binary) << text;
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

// A user whom permissions bind, to run the program as: the tests' own user,
// or under root (who may read and write anything) "nobody", who is then
// given the whole folder of the test.
struct OrdinaryUser {
    std::function<void()> inChild; // switches the child's user; none when already ordinary
    std::string unavailable;       // why no such user can run the program
};

OrdinaryUser ordinaryUser(const std::string& folder) {
    if (::geteuid() != 0) {
        return {};
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        return {nullptr, "root runs the tests and there is no user \"nobody\" to run the program as"};
    }
    for (fs::path up = fs::path(folder).parent_path(); !up.empty() && up != up.root_path();
         up = up.parent_path()) {
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
            return {nullptr, "\"nobody\" cannot reach the test's folder through " + up.string()};
        }
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    ::lchown(folder.c_str(), uid, gid);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        ::lchown(entry.path().c_str(), uid, gid);
    }
    return {[uid, gid] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
                    ::_exit(99);
                }
            },
            ""};
}

TEST_F(ProgramTest, ASettingsFileThatCannotBeSavedAtTheEndIsLoggedAndGivesExitCodeOne) {
    struct Case {
        const char* name;
        bool asOrdinaryUser;           // the row needs permissions that bind
        std::function<void()> layOut;  // after the settings file is written
        std::function<void()> inChild; // besides the user switch
        std::function<void()> restore; // lets the test read the settings file again
    };
    const std::string settingsFolder = fs::path(dataFile("Markdown.config")).parent_path();
    const Case cases[] = {
        {"a settings file its user may not read", true,
         [&] { fs::permissions(dataFile("Markdown.config"), fs::perms::none); }, nullptr,
         [&] {
             fs::permissions(dataFile("Markdown.config"), fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"a data folder its user may not write", true,
         [&] {
             std::ofstream(dataFile("log.txt"));
             fs::permissions(settingsFolder, fs::perms::owner_read | fs::perms::owner_exec);
         },
         nullptr, [&] { fs::permissions(settingsFolder, fs::perms::owner_all); }},
        {"a disk without room for the settings", false,
         [&] {
             // The shortcuts exist already: only the settings are written.
             std::ofstream(programFile("Pellora_Home.url"));
             std::ofstream(programFile("How_to_Pellora.url"));
         },
         [] {
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit small{1024, 1024};
             setrlimit(RLIMIT_FSIZE, &small);
         },
         nullptr},
    };
    // Read at the start; more than the disk has room for in the last row.
    const std::string settings = "sourceDirectory=/" + std::string(2000, 's') + "\nmkdToc=false\n";
    std::string skipped; // the rows that could not run, and why
    for (const auto& c : cases) {
        fs::remove_all(dataHome().toStdString());
        fs::remove(programFile("Pellora_Home.url"));
        fs::remove(programFile("How_to_Pellora.url"));
        writeSettings(settings);
        c.layOut();
        OrdinaryUser user;
        if (c.asOrdinaryUser) {
            user = ordinaryUser(root.path().toStdString());
            if (!user.unavailable.empty()) {
                skipped += std::string(skipped.empty() ? "" : "; ") + c.name + ": " + user.unavailable;
                c.restore();
                continue;
            }
        }
        const Outcome outcome = run({"one", "two"}, 60000, [&c, &user] {
            if (c.inChild) {
                c.inChild();
            }
            if (user.inChild) {
                user.inChild();
            }
        });
        if (c.restore) {
            c.restore();
        }
        ASSERT_TRUE(outcome.finished) << c.name;
        EXPECT_EQ(outcome.exitCode, 1) << c.name;
        const std::string line = "config. save catch " + dataFile("Markdown.config") + " :: ";
        EXPECT_NE(outcome.output.find(line), std::string::npos) << c.name << ": " << outcome.output;
        EXPECT_NE(read(dataFile("log.txt")).value_or("").find(" Error  markdown - " + line),
                  std::string::npos)
            << c.name;
        EXPECT_EQ(read(dataFile("Markdown.config")), settings) << c.name;
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << "the other rows ran; skipped " << skipped;
    }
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
    // The settings file is there, so that the start says nothing of it. Its
    // line is not as a save writes it.
    writeSettings("fileNameFilter = *.md\n");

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
    EXPECT_EQ(read(dataFile("Markdown.config")), "fileNameFilter=*.md\n") << "saved at exit";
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

// A keyboard of the test's own, for a program run offscreen: a FIFO that the
// program's Qt reads as a keyboard device (its evdev input, which takes
// device paths under /dev only).
class Keyboard {
public:
    Keyboard() {
        if (folder_.isValid() && ::mkfifo(path().c_str(), 0600) == 0) {
            // Held open for reading too, so that the program never meets its
            // end and keys wait there until it reads them.
            fd_ = ::open(path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        }
    }
    ~Keyboard() {
        if (fd_ != -1) {
            ::close(fd_);
        }
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool ready() const { return fd_ != -1; }
    QString plugin() const { return QString::fromStdString("evdevkeyboard:" + path()); }

    // One key alone.
    void press(std::uint16_t key) const {
        send(key, 1);
        send(key, 0);
    }
    // Alt with the key, as for a mnemonic: KEY_A for "&Apply".
    void alt(std::uint16_t key) const {
        send(KEY_LEFTALT, 1);
        send(key, 1);
        send(key, 0);
        send(KEY_LEFTALT, 0);
    }

private:
    std::string path() const { return folder_.filePath("keyboard").toStdString(); }

    void send(std::uint16_t key, std::int32_t value) const {
        input_event events[2] = {};
        events[0].type = EV_KEY;
        events[0].code = key;
        events[0].value = value;
        events[1].type = EV_SYN;
        events[1].code = SYN_REPORT;
        ASSERT_EQ(::write(fd_, events, sizeof events), static_cast<ssize_t>(sizeof events));
    }

    QTemporaryDir folder_{"/dev/shm/pellora-keyboard-XXXXXX"};
    int fd_ = -1;
};

// The program's engine process and its processor time (clock ticks); none
// while it has none.
std::optional<std::pair<pid_t, long>> engineOf(qint64 program) {
    const std::vector<pid_t> engines = support::engineProcessesOf(static_cast<pid_t>(program));
    if (engines.empty()) {
        return std::nullopt;
    }
    std::ifstream in("/proc/" + std::to_string(engines.front()) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    // From the state on (the third field): user time is the 14th.
    std::istringstream fields(stat.substr(nameEnd + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14 || index == 15) {
            ticks += std::stol(field);
        }
    }
    return std::pair{engines.front(), ticks};
}

// Whether the process has ended (and been reaped, or left as a zombie).
bool ended(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || stat[nameEnd + 2] == 'Z';
}

// Presses keys of the program's window, a round every 300 ms (those before
// the window shows are lost), until the condition holds; false at the
// deadline.
template <typename Press, typename Condition>
bool pressUntil(Press press, Condition condition, std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        press();
        for (int step = 0; step < 3; ++step) {
            QThread::msleep(100);
            if (condition()) {
                return true;
            }
        }
    }
    return false;
}

// The program used through its window, by keys on a keyboard of its own.
class ProgramKeyboardTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (!keyboard.ready()) {
            GTEST_SKIP() << "no FIFO can be made under /dev/shm for the keyboard";
        }
        environment.insert("QT_QPA_GENERIC_PLUGINS", keyboard.plugin());
    }

    bool logHas(const std::string& text) const {
        const auto log = read(dataFile("log.txt"));
        return log && log->find(text) != std::string::npos;
    }

    // Restore Defaults, Apply, Convert, until the batch has looked in the
    // program folder, the default, for what the default filter names. The
    // mnemonics leave the focus where it was, on the page tree.
    void applyTheDefaultsAndConvert() {
        ASSERT_TRUE(pressUntil(
            [this] {
                keyboard.alt(KEY_D);
                keyboard.alt(KEY_A);
                keyboard.alt(KEY_C);
            },
            [this] { return logHas("Fond Nothing in " + programFolder().toStdString()); }))
            << "the window never took the keys";
    }

    Keyboard keyboard;
};

// The system's request to end the program (a logout, `kill`, a closed
// terminal, Ctrl-C) ends it as the tray's "&Exit" does: the settings applied
// in the session are saved, the shortcuts written, the exit code 0.
struct EndSignal {
    const char* name;
    int number;
};

void PrintTo(const EndSignal& row, std::ostream* out) {
    *out << row.name;
}

class ProgramEndSignalTest : public ProgramKeyboardTest, public ::testing::WithParamInterface<EndSignal> {};

TEST_P(ProgramEndSignalTest, SettingsAppliedInTheSessionAreSaved) {
    writeSettings("fileNameFilter=*.md\n");
    const auto process = start({});
    ASSERT_NO_FATAL_FAILURE(applyTheDefaultsAndConvert());

    sendSignal(*process, GetParam().number);
    const Outcome outcome = finish(*process, 30000);

    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(read(dataFile("Markdown.config")), "") << "the defaults applied: nothing is stored";
    EXPECT_TRUE(read(programFile("Pellora_Home.url")));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEndSignalTest,
                         ::testing::Values(EndSignal{"Terminate", SIGTERM}, EndSignal{"HangUp", SIGHUP},
                                           EndSignal{"Interrupt", SIGINT}),
                         [](const ::testing::TestParamInfo<EndSignal>& row) {
                             return std::string(row.param.name);
                         });

// A request to end that comes while the program starts (its log is open,
// its window not yet shown, or just) ends it as Exit does.
class ProgramStartSignalTest : public ProgramTest, public ::testing::WithParamInterface<EndSignal> {};

TEST_P(ProgramStartSignalTest, EndsTheProgramAsExitDoes) {
    // Not as a save writes it: the end must write the file anew.
    writeSettings("fileNameFilter = *.md\n");
    const auto log = dataFile("log.txt");
    fs::remove(log);
    const auto process = start({});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(log) && std::chrono::steady_clock::now() < deadline) {
        QThread::usleep(200);
    }
    ASSERT_TRUE(fs::exists(log)) << "the program never opened its log";
    sendSignal(*process, GetParam().number);
    const Outcome outcome = finish(*process, 30000);

    ASSERT_TRUE(outcome.finished) << "the request to end was lost";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(read(dataFile("Markdown.config")), "fileNameFilter=*.md\n");
    EXPECT_TRUE(read(programFile("Pellora_Home.url")));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramStartSignalTest,
                         ::testing::Values(EndSignal{"Terminate", SIGTERM}, EndSignal{"HangUp", SIGHUP},
                                           EndSignal{"Interrupt", SIGINT}),
                         [](const ::testing::TestParamInfo<EndSignal>& row) {
                             return std::string(row.param.name);
                         });

// Started with a signal ignored (`nohup` ignores SIGHUP, a shell's
// background job SIGINT), the program keeps it ignored; SIGTERM still ends
// it as Exit does.
class ProgramIgnoredSignalTest : public ProgramKeyboardTest,
                                 public ::testing::WithParamInterface<EndSignal> {};

TEST_P(ProgramIgnoredSignalTest, StaysIgnored) {
    const int ignored = GetParam().number;
    writeSettings("fileNameFilter = *.md\n");
    const auto process = start({}, [ignored] { std::signal(ignored, SIG_IGN); });
    // The window runs: Convert reports that the program folder holds no
    // file of the filter.
    ASSERT_TRUE(pressUntil([this] { keyboard.alt(KEY_C); },
                           [this] { return logHas("Fond Nothing in " + programFolder().toStdString()); }))
        << "the window never took the keys";

    sendSignal(*process, ignored);
    ASSERT_FALSE(process->waitForFinished(1500)) << "the ignored signal ended the program";
    sendSignal(*process, SIGTERM);
    const Outcome outcome = finish(*process, 30000);

    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(read(dataFile("Markdown.config")), "fileNameFilter=*.md\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramIgnoredSignalTest,
                         ::testing::Values(EndSignal{"HangUpUnderNohup", SIGHUP},
                                           EndSignal{"InterruptInABackgroundJob", SIGINT}),
                         [](const ::testing::TestParamInfo<EndSignal>& row) {
                             return std::string(row.param.name);
                         });

// Whether one of the program's threads has this name: the file chooser
// lists its folder on a thread of its own.
bool hasThread(qint64 pid, const std::string& name) {
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "comm");
        std::string comm;
        std::getline(in, comm);
        if (comm == name) {
            return true;
        }
    }
    return false;
}

// The request to end with the folder chooser of "Browse..." open: the
// chooser closes as its Cancel and the program ends as Exit does, the
// settings applied in the session saved.
class ProgramChooserSignalTest : public ProgramKeyboardTest,
                                 public ::testing::WithParamInterface<EndSignal> {};

TEST_P(ProgramChooserSignalTest, ClosesTheChooserAndSavesTheSettings) {
    writeSettings("fileNameFilter=*.md\n");
    const auto process = start({});
    ASSERT_NO_FATAL_FAILURE(applyTheDefaultsAndConvert());
    // The last Convert's report (an error, 2 s) is over: no wait of a
    // handler runs under the chooser.
    QThread::msleep(2500);
    // From the page tree on through the window's five buttons and the
    // source folder to its "Browse...", and Space.
    const qint64 pid = process->processId();
    for (int tab = 0; tab < 7; ++tab) {
        keyboard.press(KEY_TAB);
    }
    keyboard.press(KEY_SPACE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!hasThread(pid, "QFileInfoGather") && std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(50);
    }
    ASSERT_TRUE(hasThread(pid, "QFileInfoGather")) << "the chooser never opened";
    // Shown and waiting.
    QThread::msleep(300);

    const auto asked = std::chrono::steady_clock::now();
    sendSignal(*process, GetParam().number);
    const Outcome outcome = finish(*process, 30000);
    const auto took = std::chrono::steady_clock::now() - asked;

    ASSERT_TRUE(outcome.finished) << "the chooser kept the program running";
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(read(dataFile("Markdown.config")), "") << "the defaults applied: nothing is stored";
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramChooserSignalTest,
                         ::testing::Values(EndSignal{"Terminate", SIGTERM}, EndSignal{"HangUp", SIGHUP},
                                           EndSignal{"Interrupt", SIGINT}),
                         [](const ::testing::TestParamInfo<EndSignal>& row) {
                             return std::string(row.param.name);
                         });

// SIGTERM during a batch: the report's wait of the file converted does not
// hold the end.
TEST_F(ProgramKeyboardTest, TheSystemsRequestToEndDuringABatchEndsItPromptly) {
    const std::string source = root.filePath("source").toStdString();
    const std::string destination = root.filePath("destination").toStdString();
    fs::create_directories(source);
    fs::create_directories(destination);
    for (int file = 0; file < 20; ++file) {
        std::ofstream(source + "/" + std::to_string(file) + ".md") << "# File " << file << "\n";
    }
    writeSettings("sourceDirectory=" + source + "\nfileNameFilter=*.md\ndestinationDirectory=" + destination +
                  "\n");
    const auto process = start({});
    ASSERT_TRUE(pressUntil([this] { keyboard.alt(KEY_C); }, [this] { return logHas("Saved to "); }))
        << "the batch never started";

    const auto asked = std::chrono::steady_clock::now();
    sendSignal(*process, SIGTERM);
    const Outcome outcome = finish(*process, 30000);
    const auto took = std::chrono::steady_clock::now() - asked;

    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output << outcome.errors;
    // Within 0.5 s of the request, with room for a busy machine.
    EXPECT_LT(took, std::chrono::milliseconds(1000));
}

// A conversion that would take the engine a minute or more ("[](\"x\""
// repeated: its time grows with the cube of the length), under way in the
// engine's process of a program run by the test.
class ProgramConvertingTest : public ProgramKeyboardTest {
protected:
    void SetUp() override {
        ProgramKeyboardTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        fs::create_directories(source);
        fs::create_directories(destination);
        std::string slow;
        for (int repeat = 0; repeat < 3000; ++repeat) {
            slow += "[](\"x\"";
        }
        std::ofstream(source + "/slow.md", std::ios::binary) << slow;
        // Not as a save writes them: the end must write the file anew.
        writeSettings("sourceDirectory = " + source + "\nfileNameFilter = *.md\ndestinationDirectory = " +
                      destination + "\n");
        process = start({});
        std::optional<std::pair<pid_t, long>> found;
        ASSERT_TRUE(pressUntil([this] { keyboard.alt(KEY_C); },
                               [this, &found] {
                                   found = engineOf(process->processId());
                                   return found && found->second >= 50;
                               }))
            << "the engine's process never worked";
        engine = found->first;
    }

    const std::string source = root.filePath("source").toStdString();
    const std::string destination = root.filePath("destination").toStdString();
    std::unique_ptr<QProcess> process;
    pid_t engine = -1;
};

// How the program is asked to end: the system's request, which "&Exit" of
// the tray menu also makes, or the window's Cancel (its Escape key).
struct GivingUp {
    const char* name;
    std::function<void(QProcess&, const Keyboard&)> ask;
};

void PrintTo(const GivingUp& row, std::ostream* out) {
    *out << row.name;
}

class ProgramGivingUpTest : public ProgramConvertingTest, public ::testing::WithParamInterface<GivingUp> {};

// The conversion is given up: the program ends within a second, its
// settings saved, with its engine's process killed and no output left.
TEST_P(ProgramGivingUpTest, EndsTheProgramAtOnceAndItsEngine) {
    const auto asked = std::chrono::steady_clock::now();
    GetParam().ask(*process, keyboard);
    const Outcome outcome = finish(*process, 30000);
    const auto took = std::chrono::steady_clock::now() - asked;

    ASSERT_TRUE(outcome.finished) << "the program waited for the engine";
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_TRUE(ended(engine)) << "the engine's process is left running";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(read(dataFile("Markdown.config")), "destinationDirectory=" + destination +
                                                     "\nfileNameFilter=*.md\nsourceDirectory=" + source +
                                                     "\n");
    EXPECT_TRUE(logHas("gave up waiting for the engine: the program is ending"));
    EXPECT_TRUE(fs::is_empty(destination)) << "an output or a save's leftover";
    std::vector<std::string> dataFiles;
    for (const auto& entry : fs::directory_iterator(fs::path(dataFile("log.txt")).parent_path())) {
        dataFiles.push_back(entry.path().filename().string());
    }
    std::sort(dataFiles.begin(), dataFiles.end());
    EXPECT_EQ(dataFiles, (std::vector<std::string>{"Markdown.config", "log.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramGivingUpTest,
    ::testing::Values(GivingUp{"TheSystemsRequestToEnd",
                               [](QProcess& process, const Keyboard&) {
                                   // A finished program has no id, and 0 would reach the test's group.
                                   ASSERT_GT(process.processId(), 0) << "the program is not running";
                                   ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
                               }},
                      GivingUp{"TheWindowsCancel",
                               [](QProcess&, const Keyboard& keyboard) { keyboard.press(KEY_ESC); }}),
    [](const ::testing::TestParamInfo<GivingUp>& row) { return std::string(row.param.name); });

// The program killed outright: its engine's process ends with it.
TEST_F(ProgramConvertingTest, KillingTheProgramEndsItsEngine) {
    process->kill();
    process->waitForFinished(10000);
    bool gone = false;
    for (int waited = 0; waited < 20 && !gone; ++waited) {
        QThread::msleep(100);
        gone = ended(engine);
    }
    EXPECT_TRUE(gone) << "the engine's process outlived the program by 2 s";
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
