// The endpoint folder: created private, used only when it is private, one per display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ipc/IpcRuntimeDir.h"
#include "tests/support/TestEnvironment.h"

using qz::IpcRuntimeDir;

namespace {

// Reads the mode with lstat, so a symbolic link reports its own mode and not that of its target.
// The failure value 0xFFFF has bits above 07777, so it can equal no masked mode.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0xFFFF;
    // The mask keeps the set-id and sticky bits beside the permission bits, so comparing with 0700
    // also fails when one of those is set.
    return st.st_mode & 07777;
}

// A null argument removes the variable while an empty string sets it to an empty value, and the
// tag table below tests both. Nothing restores the variables afterwards, so a test that depends on
// the display sets both.
void SetDisplay(const char* wayland, const char* x) {
    if (wayland)
        ::setenv("WAYLAND_DISPLAY", wayland, 1);
    else
        ::unsetenv("WAYLAND_DISPLAY");
    if (x)
        ::setenv("DISPLAY", x, 1);
    else
        ::unsetenv("DISPLAY");
}

}  // namespace

TEST(IpcRuntimeDir, CreatesPrivateFoldersPerDisplay) {
    const std::string runtime = qztest::MakeTempDir("run");
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The screen number is not part of the folder name: ":1.0" gives x11:1.
    SetDisplay(nullptr, ":1.0");
    auto dir = IpcRuntimeDir::Open();
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->Path(), runtime + "/quillomatics/x11:1");
    EXPECT_EQ(ModeOf(runtime + "/quillomatics"), 0700u);
    EXPECT_EQ(ModeOf(runtime + "/quillomatics/x11:1"), 0700u);

    // Another display of the same user gets a folder of its own; the same display finds the same one.
    SetDisplay("wayland-0", ":1");
    // Both variables are set here, and the Wayland name decides.
    auto other = IpcRuntimeDir::Open();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Path(), runtime + "/quillomatics/wayland-0");
    // ":1" and the earlier ":1.0" name the same display, so this Open meets the folder made above
    // and has to accept it.
    SetDisplay(nullptr, ":1");
    EXPECT_EQ(IpcRuntimeDir::Open()->Path(), dir->Path());
}

TEST(IpcRuntimeDir, RefusesAFolderThatIsNotPrivate) {
    struct Case {
        const char* what;
        void (*prepare)(const std::string& runtime, const std::string& elsewhere);
    };
    // Each case spoils one level and leaves the rest acceptable, so a refusal has one possible
    // reason. The modes under test are set with chmod because the mode given to mkdir is cut down
    // by the umask.
    const Case cases[] = {
        {"top level is a symbolic link",
         [](const std::string& r, const std::string& e) {
             std::filesystem::create_directory_symlink(e, r + "/quillomatics");
         }},
        {"display level is a symbolic link",
         [](const std::string& r, const std::string& e) {
             ::mkdir((r + "/quillomatics").c_str(), 0700);
             // The top level is a real folder with mode 0700, so only the link below it can cause
             // the refusal.
             std::filesystem::create_directory_symlink(e, r + "/quillomatics/nodisplay");
         }},
        {"others may enter the top level",
         [](const std::string& r, const std::string&) {
             ::mkdir((r + "/quillomatics").c_str(), 0700);
             ::chmod((r + "/quillomatics").c_str(), 0755);
         }},
        {"others may enter the display level",
         [](const std::string& r, const std::string&) {
             ::mkdir((r + "/quillomatics").c_str(), 0700);
             ::mkdir((r + "/quillomatics/nodisplay").c_str(), 0700);
             ::chmod((r + "/quillomatics/nodisplay").c_str(), 0710);
         }},
        {"a file stands in the way",
         [](const std::string& r, const std::string&) { std::ofstream(r + "/quillomatics") << "x"; }},
    };
    // With neither variable set the tag is nodisplay, the name the cases above give to the display
    // level.
    SetDisplay(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string runtime = qztest::MakeTempDir("run");
        // The link target gets mode 0700, so a check that followed the link would find a private
        // folder; the link itself must be what is refused.
        const std::string elsewhere = qztest::MakeTempDir("elsewhere");
        ::chmod(elsewhere.c_str(), 0700);
        c.prepare(runtime, elsewhere);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        EXPECT_FALSE(IpcRuntimeDir::Open());
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));  // nothing was made where the link points
    }
}

TEST(IpcRuntimeDir, RefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    const std::string runtime = qztest::MakeTempDir("run");
    ::mkdir((runtime + "/quillomatics").c_str(), 0700);
    // If the owner did not change, the folder would be an acceptable one and the check below would
    // test nothing, so the test stops here.
    ASSERT_EQ(::chown((runtime + "/quillomatics").c_str(), 65534, 65534), 0);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_FALSE(IpcRuntimeDir::Open());
}

TEST(IpcRuntimeDir, FallsBackToAPrivateFolderWithoutAUsableRuntimeFolder) {
    const std::string tmp = qztest::MakeTempDir("tmp");
    ::setenv("TMPDIR", tmp.c_str(), 1);
    SetDisplay(nullptr, nullptr);
    const std::string expected = tmp + "/quillomatics-" + std::to_string(::geteuid()) + "/nodisplay";
    // The cast gives both list elements the type const char*; a bare nullptr beside a string
    // literal leaves the list without a common element type. A relative path must be treated like
    // an unset variable.
    for (const char* runtime : {static_cast<const char*>(nullptr), "relative/run"}) {
        SCOPED_TRACE(runtime ? runtime : "unset");
        if (runtime)
            ::setenv("XDG_RUNTIME_DIR", runtime, 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        // The second round finds the folder made by the first and has to accept it.
        auto dir = IpcRuntimeDir::Open();
        ASSERT_TRUE(dir);
        EXPECT_EQ(dir->Path(), expected);
        EXPECT_EQ(ModeOf(tmp + "/quillomatics-" + std::to_string(::geteuid())), 0700u);
    }
}

TEST(IpcRuntimeDir, DisplayTagsStayInsideTheFolder) {
    struct Case {
        const char* wayland;
        const char* x;
        const char* tag;
    };
    // The tag must stay a single path component. A Wayland socket path is cut to its last part,
    // ".." and an empty name pass the choice on to DISPLAY, and a slash in DISPLAY becomes an
    // underscore: "../../x" gives "x11.._.._x".
    const Case cases[] = {
        {"wayland-0", ":0", "wayland-0"},
        {"/run/user/1000/wayland-1", nullptr, "wayland-1"},
        {"..", ":2", "x11:2"},
        {"", "localhost:10.1", "x11localhost:10"},
        {nullptr, "../../x", "x11.._.._x"},
        {nullptr, "host/evil:0", "x11host_evil:0"},
        {nullptr, nullptr, "nodisplay"},
        {"", "", "nodisplay"},
    };
    for (const Case& c : cases) {
        // A dash stands for an unset variable, since a std::string cannot be built from a null
        // pointer.
        SCOPED_TRACE(std::string(c.wayland ? c.wayland : "-") + " " + (c.x ? c.x : "-"));
        SetDisplay(c.wayland, c.x);
        EXPECT_EQ(IpcRuntimeDir::DisplayTag(), c.tag);
    }
}
