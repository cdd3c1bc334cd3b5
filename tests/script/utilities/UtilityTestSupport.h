#pragma once
// Helpers of the utility-layer tests: a modal-UI presenter that records what would be shown and
// gives scripted answers, small file helpers, and a child process with a mount namespace of its own
// for tests that need a second volume.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/QZString.h"
#include "render/QZModalUI.h"

namespace utiltest {

// Installed for its lifetime; answers boxes from `answers` (then 0) and dialogs from `paths`.
class ScriptedModal final : public QZModalUI::Presenter {
public:
    ScriptedModal() : m_previous(QZModalUI::SetPresenter(this)) {}
    ~ScriptedModal() override { QZModalUI::SetPresenter(m_previous); }

    int ShowMessageBox(const QZModalUI::MessageBox& box) override {
        boxes.push_back(box);
        if (answers.empty()) return 0;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<QZString> ChooseFile(const QZModalUI::FileRequest& request) override {
        requests.push_back(request);
        if (paths.empty()) return std::nullopt;
        std::optional<QZString> path = paths.front();
        paths.pop_front();
        return path;
    }

    std::deque<int> answers;
    std::deque<std::optional<QZString>> paths;
    std::vector<QZModalUI::MessageBox> boxes;
    std::vector<QZModalUI::FileRequest> requests;

private:
    QZModalUI::Presenter* m_previous;
};

// Puts the built-in modal service back for its lifetime, with QUILLOMATICS_MODAL unset: what a
// headless run that nobody answers gets.
class UnansweredModal {
public:
    UnansweredModal() : m_previous(QZModalUI::SetPresenter(nullptr)) {
        if (const char* old = std::getenv("QUILLOMATICS_MODAL")) m_old = old;
        ::unsetenv("QUILLOMATICS_MODAL");
    }
    ~UnansweredModal() {
        if (m_old) ::setenv("QUILLOMATICS_MODAL", m_old->c_str(), 1);
        QZModalUI::SetPresenter(m_previous);
    }
    UnansweredModal(const UnansweredModal&) = delete;
    UnansweredModal& operator=(const UnansweredModal&) = delete;

private:
    QZModalUI::Presenter* m_previous;
    std::optional<std::string> m_old;
};

// Points an environment variable elsewhere for its lifetime (a fresh folder per test, so that tests
// run one after another in one process see nothing of each other).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

inline QZString Q(const std::filesystem::path& path) { return QZString(std::string_view(path.string())); }

// Names in a folder, sorted.
std::vector<std::string> Listing(const std::filesystem::path& folder);

// Runs the body in a forked child that has a tmpfs mounted at `mountPoint` in a mount namespace of
// its own. The body returns "" or what went wrong. Skips (with the allowed reason) where the
// namespace cannot be had.
void WithSecondVolume(const std::filesystem::path& mountPoint, const std::function<std::string()>& body);

}  // namespace utiltest
