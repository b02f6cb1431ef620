#include "narv/sys/linux/DisplayCheck.h"

#include "narv/sys/linux/QtPlatformPlugins.h"
#include "support/ScopedVariable.h"

#include <QLibraryInfo>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using narv::sys::DisplayCheck;
using narv::sys::linux::qtPlatformPlugins;
using support::ScopedVariable;

// A Unix socket that listens, at a path or (name beginning with '\0') in the
// abstract namespace; -1 when the name is taken.
int listenAt(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    if (socket >= 0 &&
        (bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(socket, 4) != 0)) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Whether the socket has something to read within five seconds.
bool readable(int socket) {
    pollfd waiting{socket, POLLIN, 0};
    return poll(&waiting, 1, 5000) == 1;
}

template <class T> void append(std::vector<char>& bytes, T value) {
    const auto* raw = reinterpret_cast<const char*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// An X server's answer to a client's setup, in the client's byte order (the
// client sends its own, so the machine's): success with no screen, or a
// refusal with its reason.
std::vector<char> setupAnswer(bool accepts) {
    std::vector<char> bytes;
    if (accepts) {
        append<std::uint8_t>(bytes, 1);
        append<std::uint8_t>(bytes, 0);
        append<std::uint16_t>(bytes, 11); // protocol 11.0
        append<std::uint16_t>(bytes, 0);
        append<std::uint16_t>(bytes, 8);          // 32 bytes follow
        append<std::uint32_t>(bytes, 0);          // release
        append<std::uint32_t>(bytes, 0x00200000); // resource id base
        append<std::uint32_t>(bytes, 0x001fffff); // resource id mask
        append<std::uint32_t>(bytes, 0);          // motion buffer
        append<std::uint16_t>(bytes, 0);          // vendor length
        append<std::uint16_t>(bytes, 0xffff);     // maximum request length
        for (const std::uint8_t byte : {0, 0, 0, 0, 32, 32, 8, 255, 0, 0, 0, 0}) {
            append(bytes, byte); // no screen, no format, byte orders, units, keycodes, padding
        }
    } else {
        const std::string reason = "refused";
        append<std::uint8_t>(bytes, 0);
        append<std::uint8_t>(bytes, static_cast<std::uint8_t>(reason.size()));
        append<std::uint16_t>(bytes, 11);
        append<std::uint16_t>(bytes, 0);
        append<std::uint16_t>(bytes, 2); // the reason, padded to 8 bytes
        bytes.insert(bytes.end(), reason.begin(), reason.end());
        bytes.push_back(0);
    }
    return bytes;
}

// A stand-in X server on the abstract socket of a free display number, where
// an X client looks first (Xvfb listens there too): it answers one client's
// setup and keeps the client's socket.
class FakeXServer {
public:
    explicit FakeXServer(bool accepts) {
        for (number_ = 1000; number_ < 2000 && listener_ < 0; ++number_) {
            if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number_))) {
                listener_ = listenAt(std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(number_));
            }
        }
        --number_;
        if (listener_ < 0) {
            throw std::runtime_error("no free X display number");
        }
        thread_ = std::thread([this, accepts] { answer(accepts); });
    }
    ~FakeXServer() {
        finish();
        if (client_ >= 0) {
            ::close(client_);
        }
        ::close(listener_);
    }
    FakeXServer(const FakeXServer&) = delete;
    FakeXServer& operator=(const FakeXServer&) = delete;

    std::string display() const { return ":" + std::to_string(number_); }

    // Whether the client that was answered still holds its connection. A
    // client's close is seen at once: no wait is needed.
    bool clientConnected() {
        finish();
        char byte;
        return client_ >= 0 && recv(client_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
    }

private:
    void finish() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    void answer(bool accepts) {
        if (!readable(listener_)) {
            return;
        }
        client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        char request[512];
        if (client_ >= 0 && readable(client_) && read(client_, request, sizeof request) > 0) {
            const std::vector<char> bytes = setupAnswer(accepts);
            if (write(client_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
                ::close(client_);
                client_ = -1;
            }
        }
    }

    int number_ = 0;
    int listener_ = -1;
    int client_ = -1;
    std::thread thread_;
};

// A display number where no X server listens.
std::string silentDisplay() {
    for (int number = 1000; number < 2000; ++number) {
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        const int probe = fs::exists(name) ? -1 : listenAt(std::string(1, '\0') + name);
        if (probe >= 0) {
            ::close(probe);
            return ":" + std::to_string(number);
        }
    }
    throw std::runtime_error("no free X display number");
}

enum class X { NotSet, Takes, Refuses, Silent };
enum class Wayland {
    NotSet,
    NamedAndListening,
    NamedButSilent,
    DefaultListening,
    PathListening,
    HandedOver,
};

// The platform plugins of this Qt (no Wayland one), and of a Qt that has one.
const std::vector<std::string> thisQt = {"xcb", "offscreen", "minimal"};
const std::vector<std::string> withWayland = {"wayland", "xcb", "offscreen"};

struct DisplayCase {
    const char* name;
    X x;
    Wayland wayland;
    std::vector<std::string> installed;
    const char* session;  // XDG_SESSION_TYPE; nullptr: not set
    const char* platform; // QT_QPA_PLATFORM; nullptr: not set
    const char* missing;  // {x} stands for the X display; nullptr: nothing is missing
};

void PrintTo(const DisplayCase& c, std::ostream* out) {
    *out << c.name;
}

class DisplayCheckTest : public ::testing::TestWithParam<DisplayCase> {
protected:
    void SetUp() override {
        char folder[] = "/tmp/pellora-display-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        runtime_ = folder;
    }
    void TearDown() override {
        for (const int socket : listeners_) {
            ::close(socket);
        }
        fs::remove_all(runtime_);
    }

    // A compositor's socket, listening.
    void compositorAt(const std::string& path) {
        const int socket = listenAt(path);
        ASSERT_GE(socket, 0) << path;
        listeners_.push_back(socket);
    }

    std::string runtime_;
    std::vector<int> listeners_;
};

TEST_P(DisplayCheckTest, NamesWhatQtWouldTryWhenNothingCanShowAWindow) {
    const DisplayCase& c = GetParam();
    std::optional<FakeXServer> server;
    std::string x;
    if (c.x == X::Takes || c.x == X::Refuses) {
        server.emplace(c.x == X::Takes);
        x = server->display();
    } else if (c.x == X::Silent) {
        x = silentDisplay();
    }
    std::optional<std::string> wayland;
    std::optional<std::string> handedOver;
    switch (c.wayland) {
    case Wayland::NotSet:
        break;
    case Wayland::NamedAndListening:
        compositorAt(runtime_ + "/wayland-test");
        wayland = "wayland-test";
        break;
    case Wayland::NamedButSilent:
        wayland = "wayland-test";
        break;
    case Wayland::DefaultListening:
        compositorAt(runtime_ + "/wayland-0");
        break;
    case Wayland::PathListening:
        compositorAt(runtime_ + "/elsewhere");
        wayland = runtime_ + "/elsewhere";
        break;
    case Wayland::HandedOver:
        handedOver = "3";
        break;
    }
    const auto given = [](const char* value) {
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
    };
    const ScopedVariable display("DISPLAY", c.x == X::NotSet ? std::nullopt : std::optional<std::string>(x));
    const ScopedVariable waylandDisplay("WAYLAND_DISPLAY", wayland);
    const ScopedVariable waylandSocket("WAYLAND_SOCKET", handedOver);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", runtime_);
    const ScopedVariable session("XDG_SESSION_TYPE", given(c.session));
    const ScopedVariable platform("QT_QPA_PLATFORM", given(c.platform));

    const std::optional<std::string> missing = DisplayCheck(c.installed).missing();

    if (c.missing == nullptr) {
        EXPECT_EQ(missing, std::nullopt);
    } else {
        std::string expected = c.missing;
        if (const auto at = expected.find("{x}"); at != std::string::npos) {
            expected.replace(at, 3, x);
        }
        EXPECT_EQ(missing, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayCheckTest,
    ::testing::Values(
        DisplayCase{"AnXDisplayThatTakesTheClientCanShowAWindow", X::Takes, Wayland::NotSet, thisQt, nullptr,
                    nullptr, nullptr},
        DisplayCase{"AnXDisplayThatRefusesTheClientIsNamed", X::Refuses, Wayland::NotSet, thisQt, nullptr,
                    nullptr, "the X display \"{x}\" cannot be opened"},
        DisplayCase{"AnXDisplayWhereNoServerListensIsNamed", X::Silent, Wayland::NotSet, thisQt, nullptr,
                    nullptr, "the X display \"{x}\" cannot be opened"},
        DisplayCase{"NoDisplaySetAtAll", X::NotSet, Wayland::NotSet, thisQt, nullptr, nullptr,
                    "DISPLAY is not set"},
        // Reached over ssh, a machine whose desktop runs Wayland.
        DisplayCase{"ACompositorOnWayland0IsNoDisplayToAQtWithoutItsPlugin", X::NotSet,
                    Wayland::DefaultListening, thisQt, nullptr, nullptr, "DISPLAY is not set"},
        DisplayCase{"AWaylandSessionIsNoDisplayToAQtWithoutItsPlugin", X::NotSet, Wayland::NamedAndListening,
                    thisQt, "wayland", nullptr,
                    "Qt has no \"wayland\" platform plugin and DISPLAY is not set"},
        DisplayCase{"ACompositorOnTheSocketThatWaylandDisplayNamesCanShowAWindow", X::Silent,
                    Wayland::NamedAndListening, withWayland, nullptr, nullptr, nullptr},
        DisplayCase{
            "AWaylandDisplayWhereNothingListensIsNamedBeforeX", X::Silent, Wayland::NamedButSilent,
            withWayland, nullptr, nullptr,
            "the Wayland display \"wayland-test\" does not answer and the X display \"{x}\" cannot be "
            "opened"},
        DisplayCase{"ACompositorOnWayland0IsFoundInAWaylandSession", X::NotSet, Wayland::DefaultListening,
                    withWayland, "wayland", nullptr, nullptr},
        DisplayCase{"ACompositorOnWayland0IsNotTriedOutsideAWaylandSession", X::NotSet,
                    Wayland::DefaultListening, withWayland, "tty", nullptr, "DISPLAY is not set"},
        DisplayCase{"ACompositorAtThePathThatWaylandDisplayGivesCanShowAWindow", X::NotSet,
                    Wayland::PathListening, withWayland, nullptr, nullptr, nullptr},
        DisplayCase{"ASocketHandedOverInWaylandSocketIsTakenAsItIs", X::NotSet, Wayland::HandedOver,
                    withWayland, "wayland", nullptr, nullptr},
        DisplayCase{"APlatformNamedThatNeedsNoDisplayIsLeftToQt", X::NotSet, Wayland::NotSet, thisQt, nullptr,
                    "offscreen", nullptr},
        DisplayCase{"NamedPlatformsAreTriedInTheirOrderInAnyCaseWithoutTheirArguments", X::Silent,
                    Wayland::DefaultListening, thisQt, nullptr, "Wayland;XCB:fontengine=freetype",
                    "Qt has no \"wayland\" platform plugin and the X display \"{x}\" cannot be opened"},
        DisplayCase{"APlatformNamedThatNeedsNoDisplayIsStillTriedInItsTurn", X::Silent, Wayland::NotSet,
                    thisQt, nullptr, "xcb;offscreen", nullptr},
        DisplayCase{"NoPlatformNamedAtAll", X::NotSet, Wayland::NotSet, thisQt, nullptr, ";",
                    "QT_QPA_PLATFORM names no platform"}),
    [](const ::testing::TestParamInfo<DisplayCase>& row) { return std::string(row.param.name); });

// Xvfb resets when its last client leaves, and refuses clients meanwhile:
// the toolkit connects while the check still holds its connection.
TEST(DisplayCheckHoldTest, TheXDisplayIsHeldUntilTheCheckGoes) {
    FakeXServer server(true);
    const ScopedVariable display("DISPLAY", server.display());
    const ScopedVariable platform("QT_QPA_PLATFORM", std::nullopt);
    const ScopedVariable waylandDisplay("WAYLAND_DISPLAY", std::nullopt);
    const ScopedVariable session("XDG_SESSION_TYPE", std::nullopt);
    auto check = std::make_unique<DisplayCheck>(thisQt);
    ASSERT_EQ(check->missing(), std::nullopt);
    EXPECT_TRUE(server.clientConnected());
    check.reset();
    EXPECT_FALSE(server.clientConnected());
}

// Found as Qt finds them: Qt's own folder, and the folder that
// QT_QPA_PLATFORM_PLUGIN_PATH names, where a copy of a platform plugin
// counts once more, while a plugin of another kind and a file that is no
// plugin do not count.
TEST(QtPlatformPluginsTest, ThePlatformsOfThisQtAndOfTheNamedFolderAreFound) {
    const auto count = [](const std::vector<std::string>& names, const char* name) {
        return std::count(names.begin(), names.end(), name);
    };
    const std::vector<std::string> installed = qtPlatformPlugins();
    EXPECT_EQ(count(installed, "xcb"), 1);
    EXPECT_EQ(count(installed, "offscreen"), 1);

    char folder[] = "/tmp/pellora-plugins-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path qtFolder = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    fs::copy_file(qtFolder / "platforms/libqminimal.so", fs::path(folder) / "libqcopy.so");
    fs::copy_file(qtFolder / "imageformats/libqgif.so", fs::path(folder) / "libqgif.so");
    std::ofstream(fs::path(folder) / "libqtext.so") << "no plugin";
    std::vector<std::string> found;
    {
        const ScopedVariable named("QT_QPA_PLATFORM_PLUGIN_PATH", std::string(folder));
        found = qtPlatformPlugins();
    }
    fs::remove_all(folder);
    EXPECT_EQ(count(found, "minimal"), count(installed, "minimal") + 1);
    EXPECT_EQ(found.size(), installed.size() + 1);
}

} // namespace
