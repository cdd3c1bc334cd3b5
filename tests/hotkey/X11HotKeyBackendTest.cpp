// The X11 hot-key backend on a private Xvfb server: real grabs, presses sent with xdotool.
#include "platform/hotkey/ZebX11HotKeyBackend.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/hotkey/ZebX11HotKeyPump.h"

extern char** environ;

namespace {

constexpr std::uint32_t kVkF8 = 0x77;
constexpr std::uint32_t kVkF9 = 0x78;
constexpr std::uint32_t kVkF10 = 0x79;

std::optional<std::string> FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

// The environment of this process with DISPLAY replaced.
std::vector<std::string> EnvironmentWithDisplay(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    }
    env.push_back("DISPLAY=" + display);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A private X server for one test: Xvfb chooses a free display itself (-displayfd) and is ended by
// its pid when the test is over.
class XvfbServer {
public:
    ~XvfbServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }

    // Empty on success, else why the server could not be started.
    std::string Start(const std::string& xvfb) {
        int fds[2];
        if (pipe(fds) != 0) return "pipe failed";
        std::vector<std::string> args = {
            xvfb, "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", "640x480x24"};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv = Pointers(args);
        const int spawned = posix_spawn(&m_pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            m_pid = -1;
            return "cannot start Xvfb";
        }
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        while (poll(&wait, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return "Xvfb reported no display";
        m_display = ":" + number;
        return "";
    }

    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

class X11HotKeyBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto xvfb = FindProgram("Xvfb");
        if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
        const auto xdotool = FindProgram("xdotool");
        if (!xdotool) GTEST_SKIP() << "xdotool is not installed (package xdotool)";
        m_xdotool = *xdotool;
        const std::string failure = m_server.Start(*xvfb);
        ASSERT_EQ(failure, "");
        std::string error;
        m_backend = ZebX11HotKeyBackend::Connect(m_server.Display(), &error);
        ASSERT_TRUE(m_backend) << error;
        m_backend->SetPressHandler([this](int id) { m_presses.push_back(id); });
    }

    // Presses keys the way xdotool names them ("ctrl+F8", "Num_Lock") and waits for xdotool to end.
    void Key(const std::string& keys) {
        std::vector<std::string> args = {m_xdotool, "key", keys};
        std::vector<std::string> env = EnvironmentWithDisplay(m_server.Display());
        std::vector<char*> argv = Pointers(args);
        std::vector<char*> envp = Pointers(env);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, m_xdotool.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool key " << keys;
    }

    // Dispatches until count presses have arrived or two seconds have passed.
    void WaitForPresses(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (m_presses.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{m_backend->GetFileDescriptor(), POLLIN, 0};
            poll(&wait, 1, 50);
            ASSERT_TRUE(m_backend->Dispatch());
        }
    }

    // A second X client of the same server, for grabs and state queries of "another program".
    struct OtherClient {
        xcb_connection_t* connection;
        xcb_window_t root;
        explicit OtherClient(const std::string& display) : connection(xcb_connect(display.c_str(), nullptr)) {
            root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        }
        ~OtherClient() { xcb_disconnect(connection); }
        // Grabs one modifier state of a key code; true when the server granted it.
        bool Grab(std::uint16_t modifiers, xcb_keycode_t code) {
            xcb_generic_error_t* error =
                xcb_request_check(connection, xcb_grab_key_checked(connection, 1, root, modifiers, code,
                                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            std::free(error);
            return error == nullptr;
        }
        std::uint16_t ModifierState() {
            auto* reply = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
            const std::uint16_t mask = reply ? reply->mask : 0;
            std::free(reply);
            return mask;
        }
        // The first key code that carries the keysym; keysym 0 finds a key code that carries none.
        xcb_keycode_t KeycodeOf(xcb_keysym_t keysym) {
            const xcb_setup_t* setup = xcb_get_setup(connection);
            const int count = setup->max_keycode - setup->min_keycode + 1;
            auto* reply = xcb_get_keyboard_mapping_reply(
                connection,
                xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
                nullptr);
            xcb_keycode_t found = 0;
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            for (int i = 0; i < count && !found; ++i) {
                bool empty = true;
                for (int j = 0; j < reply->keysyms_per_keycode; ++j) {
                    const xcb_keysym_t sym = syms[i * reply->keysyms_per_keycode + j];
                    if (keysym != 0 && sym == keysym) {
                        found = static_cast<xcb_keycode_t>(setup->min_keycode + i);
                        break;
                    }
                    empty = empty && sym == 0;
                }
                if (keysym == 0 && empty) found = static_cast<xcb_keycode_t>(setup->min_keycode + i);
            }
            std::free(reply);
            return found;
        }
    };

    XvfbServer m_server;
    std::string m_xdotool;
    std::unique_ptr<ZebX11HotKeyBackend> m_backend;
    std::vector<int> m_presses;
};

TEST_F(X11HotKeyBackendTest, PressesArriveUnderTheirIdWhateverLockIsOn) {
    ASSERT_EQ(m_backend->Register(7, kZebHotKeyControl, kVkF8), 0);
    ASSERT_EQ(m_backend->Register(9, kZebHotKeyAlt | kZebHotKeyShift, 0x41), 0);
    OtherClient observer(m_server.Display());

    Key("shift+F8");  // not grabbed: comes to nobody
    Key("ctrl+F8");
    Key("alt+shift+a");
    WaitForPresses(2);
    EXPECT_EQ(m_presses, (std::vector<int>{7, 9}));

    Key("Num_Lock");
    ASSERT_NE(observer.ModifierState() & XCB_MOD_MASK_2, 0) << "Num Lock did not come on";
    Key("ctrl+F8");
    Key("Caps_Lock");
    ASSERT_NE(observer.ModifierState() & XCB_MOD_MASK_LOCK, 0) << "Caps Lock did not come on";
    Key("ctrl+F8");
    Key("Num_Lock");
    Key("ctrl+F8");
    WaitForPresses(5);
    EXPECT_EQ(m_presses, (std::vector<int>{7, 9, 7, 7, 7}));
}

TEST_F(X11HotKeyBackendTest, UnregisteredCombinationNoLongerFires) {
    ASSERT_EQ(m_backend->Register(3, kZebHotKeyControl, kVkF8), 0);
    ASSERT_EQ(m_backend->Register(4, kZebHotKeyControl, kVkF9), 0);
    m_backend->Unregister(3);
    m_backend->Unregister(3);  // unknown now: ignored
    Key("ctrl+F8");
    Key("ctrl+F9");
    WaitForPresses(1);
    EXPECT_EQ(m_presses, std::vector<int>{4});
}

TEST_F(X11HotKeyBackendTest, CombinationHeldAlreadyIsRefusedAndLeavesNothingGrabbed) {
    ASSERT_EQ(m_backend->Register(1, kZebHotKeyControl, kVkF8), 0);
    EXPECT_EQ(m_backend->Register(2, kZebHotKeyControl, kVkF8), kZebHotKeyErrorAlreadyRegistered);

    // Another program holds only the Num Lock variant of Control+F10: the registration fails as a
    // whole and gives back the variants it had grabbed, which that program can then take.
    OtherClient other(m_server.Display());
    const xcb_keycode_t f10 = other.KeycodeOf(XK_F10);
    ASSERT_NE(f10, 0);
    ASSERT_TRUE(other.Grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2, f10));
    EXPECT_EQ(m_backend->Register(5, kZebHotKeyControl, kVkF10), kZebHotKeyErrorAlreadyRegistered);
    EXPECT_TRUE(other.Grab(XCB_MOD_MASK_CONTROL, f10));
    EXPECT_TRUE(other.Grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK, f10));

    // A second client of the same server is refused the combination the backend holds.
    auto second = ZebX11HotKeyBackend::Connect(m_server.Display());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Register(1, kZebHotKeyControl, kVkF8), kZebHotKeyErrorAlreadyRegistered);
    m_backend->Unregister(1);
    EXPECT_EQ(second->Register(1, kZebHotKeyControl, kVkF8), 0);
}

TEST_F(X11HotKeyBackendTest, CodesWithoutAKeyAreInvalid) {
    EXPECT_EQ(m_backend->Register(1, kZebHotKeyControl, 0xE9), kZebHotKeyErrorInvalidKey);
    EXPECT_EQ(m_backend->Register(1, kZebHotKeyControl, 0), kZebHotKeyErrorInvalidKey);
    EXPECT_EQ(m_backend->Register(1, kZebHotKeyControl, kVkF8), 0);  // the failures held nothing
}

TEST_F(X11HotKeyBackendTest, KeyboardMappingChangeMovesTheGrabToTheNewKey) {
    OtherClient other(m_server.Display());
    const xcb_keycode_t oldF8 = other.KeycodeOf(XK_F8);
    const xcb_keycode_t spare = other.KeycodeOf(0);  // a key code without symbols
    ASSERT_NE(oldF8, 0);
    ASSERT_NE(spare, 0);
    ASSERT_EQ(m_backend->Register(6, kZebHotKeyControl, kVkF8), 0);

    // F8 moves to the spare key; the old key becomes F20, which nothing grabs.
    auto remap = [&](xcb_keycode_t code, xcb_keysym_t keysym) {
        xcb_keysym_t syms[] = {keysym, keysym};
        xcb_change_keyboard_mapping(other.connection, 1, code, 2, syms);
    };
    remap(spare, XK_F8);
    remap(oldF8, XK_F20);
    std::free(
        xcb_get_input_focus_reply(other.connection, xcb_get_input_focus(other.connection), nullptr));  // sync

    // The backend follows the mapping notifications when it dispatches them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{m_backend->GetFileDescriptor(), POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0) break;
        ASSERT_TRUE(m_backend->Dispatch());
    }
    Key("ctrl+F8");  // xdotool finds F8 on the spare key now
    WaitForPresses(1);
    EXPECT_EQ(m_presses, std::vector<int>{6});
}

TEST_F(X11HotKeyBackendTest, PumpDeliversPressesFromTheQtEventLoop) {
    ZebX11HotKeyPump pump(*m_backend);
    ASSERT_EQ(m_backend->Register(8, kZebHotKeyControl, kVkF8), 0);
    auto spin = [this](size_t count) {
        QElapsedTimer waited;
        waited.start();
        while (m_presses.size() < count && waited.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    };
    Key("ctrl+F8");
    spin(1);
    EXPECT_EQ(m_presses, std::vector<int>{8});

    // A press that a registration's round trip reads off the socket is still delivered.
    Key("ctrl+F8");
    ASSERT_EQ(m_backend->Register(10, kZebHotKeyControl, kVkF9), 0);
    spin(2);
    EXPECT_EQ(m_presses, (std::vector<int>{8, 8}));
    EXPECT_TRUE(pump.IsConnected());
}

}  // namespace
