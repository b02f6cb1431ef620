// Start-up time: from process start to the main window shown, for the
// program and for two bare Qt programs, one showing a window with one label
// (LabelWindow: it pays for the first font, as any program showing text
// does) and one showing an empty window (BareWindow), run in turn in the
// same session on the current X display. A round starts each of the three
// eight times, in turn; prints each round's mean start-up times, their
// medians and the per-round ratios' median and spread. Goal: the program
// within 1.25 times the one-label window. Usage: StartupBench [rounds].
//
// The clock starts just before the benchmark forks the child, so loading the
// libraries counts.
// "Shown" is the X server mapping the process's first top-level window: the
// benchmark listens on the root window for MapNotify and takes the window
// whose _NET_WM_PID is the child's. The wait blocks on the X connection, so
// the resolution is that of the event's delivery (well under a millisecond),
// not of a polling loop. It needs a display without a window manager, as
// xvfb-run gives: a reparenting manager would map its frame, not the window.
//
// Each child gets a data folder of its own (XDG_DATA_HOME), since the program
// refuses a second instance on the same log, and is killed once its window
// is shown; only one child runs at a time.
#include "BenchRounds.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double goal = 1.25; // program over the one-label window, per round
constexpr int defaultRounds = 21;
// A single start varies by a quarter from one to the next on a virtual
// machine; a round adds up several starts of each, in turn, so that its
// ratio is not one start's luck.
constexpr int startsPerRound = 8;
constexpr auto timeLimit = std::chrono::seconds(30);

// The X server's side: which top-level windows get mapped, and by whom.
class MapWatcher {
public:
    MapWatcher() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) {
            xcb_disconnect(connection_);
            throw std::runtime_error("cannot open the X display (run under xvfb-run)");
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        pidAtom_ = atom("_NET_WM_PID");
        nameAtom_ = atom("_NET_WM_NAME");
        xcb_flush(connection_);
    }
    ~MapWatcher() { xcb_disconnect(connection_); }
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    struct Shown {
        Clock::time_point when;
        std::string title;
    };

    // Blocks until a top-level window of the process is mapped. Nothing when
    // the process ended first or the deadline passed.
    std::optional<Shown> waitForWindow(pid_t pid, Clock::time_point deadline) {
        const int fd = xcb_get_file_descriptor(connection_);
        while (true) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const Clock::time_point now = Clock::now();
                std::optional<Shown> shown;
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    if (map->override_redirect == 0 && windowPid(map->window) == pid) {
                        shown = Shown{now, title(map->window)};
                    }
                }
                std::free(event);
                if (shown) {
                    return shown;
                }
            }
            if (xcb_connection_has_error(connection_) != 0 || Clock::now() >= deadline ||
                waitpid(pid, nullptr, WNOHANG) != 0) {
                return std::nullopt;
            }
            // The time-out only serves to notice a child that died.
            pollfd ready{fd, POLLIN, 0};
            poll(&ready, 1, 20);
        }
    }

    // Drops the events of earlier runs.
    void drain() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            std::free(event);
        }
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return result;
    }

    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, type, 0, 1024), nullptr);
        std::string value;
        if (reply != nullptr) {
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        }
        std::free(reply);
        return value;
    }

    pid_t windowPid(xcb_window_t window) {
        const std::string value = property(window, pidAtom_, XCB_ATOM_CARDINAL);
        std::uint32_t pid = 0;
        if (value.size() != sizeof pid) {
            return -1;
        }
        std::memcpy(&pid, value.data(), sizeof pid);
        return static_cast<pid_t>(pid);
    }

    std::string title(xcb_window_t window) {
        std::string name = property(window, nameAtom_, XCB_GET_PROPERTY_TYPE_ANY);
        return name.empty() ? property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : name;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    xcb_atom_t nameAtom_ = XCB_ATOM_NONE;
};

// The environment of a child: ours on the same display, with its own data
// folder and Qt's platform left to choose the display.
std::vector<std::string> childEnvironment(const std::string& dataHome) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        if (variable.rfind("XDG_DATA_HOME=", 0) != 0 && variable.rfind("QT_QPA_PLATFORM=", 0) != 0) {
            variables.push_back(variable);
        }
    }
    variables.push_back("XDG_DATA_HOME=" + dataHome);
    return variables;
}

struct Measured {
    double milliseconds;
    std::string title;
};

// Starts the program, waits for its window, then ends it.
Measured startOnce(MapWatcher& watcher, const std::string& program) {
    char folderTemplate[] = "/tmp/pellora-startup-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        throw std::runtime_error("no temporary folder");
    }
    const std::string dataHome = folderTemplate;
    std::vector<std::string> variables = childEnvironment(dataHome);
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    watcher.drain();

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    const std::optional<MapWatcher::Shown> shown = watcher.waitForWindow(pid, start + timeLimit);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(dataHome);
    if (!shown) {
        throw std::runtime_error(program + " ended or timed out before showing a window");
    }
    return {std::chrono::duration<double, std::milli>(shown->when - start).count(), shown->title};
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultRounds;
    try {
        MapWatcher watcher;
        // One start of each first, so that all find their libraries cached.
        const std::vector<std::string> programs = {LABEL_WINDOW, BARE_WINDOW, PELLORA_PROGRAM};
        std::vector<std::string> titles;
        for (const std::string& program : programs) {
            titles.push_back(startOnce(watcher, program).title);
        }
        std::printf("Startup windows: \"%s\" (one label), \"%s\" (empty), \"%s\" (program)\n",
                    titles[0].c_str(), titles[1].c_str(), titles[2].c_str());

        std::vector<double> label;
        std::vector<double> bare;
        std::vector<double> program;
        std::vector<double> overLabel;
        std::vector<double> overBare;
        // Every order of the three in turn evens out drift in the machine's load.
        std::array<std::size_t, 3> order = {0, 1, 2};
        for (int round = 1; round <= rounds; ++round) {
            std::array<double, 3> ms{};
            for (int start = 0; start < startsPerRound; ++start) {
                for (const std::size_t which : order) {
                    ms[which] += startOnce(watcher, programs[which]).milliseconds / startsPerRound;
                }
                std::next_permutation(order.begin(), order.end());
            }
            label.push_back(ms[0]);
            bare.push_back(ms[1]);
            program.push_back(ms[2]);
            overLabel.push_back(ms[2] / ms[0]);
            overBare.push_back(ms[2] / ms[1]);
            std::printf("Startup round %d (mean of %d starts each): one label %.1f ms, empty %.1f ms, program %.1f ms\n",
                        round, startsPerRound, ms[0], ms[1], ms[2]);
        }
        std::printf("Startup medians of %d rounds: one label %.1f ms, empty %.1f ms, program %.1f ms\n", rounds,
                    bench::median(label), bench::median(bare), bench::median(program));
        bench::printRatios("Startup, program / one-label window", overLabel, goal);
        bench::printRatios("Startup, program / empty window", overBare, 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Startup: %s\n", e.what());
        return 1;
    }
    return 0;
}
