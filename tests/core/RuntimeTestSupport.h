#pragma once
// Fakes for the widget-runtime tests: window and view elements that record what the runtime asks
// of them and catch a view outliving the window it points at, a secret store kept in memory, and a
// debug-window host. Each store or host installs itself for its lifetime; the elements' record is
// per test case (RuntimeTest).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ZebDebugWindowHost.h"
#include "core/ZebViewElement.h"
#include "core/ZebWindowElement.h"
#include "platform/ZebSecretStore.h"

namespace runtime_test {

// What the fakes saw in the running test: the window elements alive now, and every fake element
// deleted so far (by the name it had then). RuntimeTest empties it for each case.
struct ElementLedger {
    std::set<const ZebWindowElement*> liveWindows;
    std::vector<std::string> deleted;
};
inline ElementLedger& Ledger() {
    static ElementLedger ledger;
    return ledger;
}
inline std::set<const ZebWindowElement*>& LiveWindows() { return Ledger().liveWindows; }
inline std::vector<std::string>& Deleted() { return Ledger().deleted; }

// Base of the tests that use the fake elements: each case starts with an empty ledger and, once
// everything the case owned is gone, must leave no fake window alive.
class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest() { Ledger() = ElementLedger(); }
    ~RuntimeTest() override {
        EXPECT_TRUE(LiveWindows().empty()) << LiveWindows().size() << " fake window(s) outlived the test";
        Ledger() = ElementLedger();
    }
};

class FakeWindow final : public ZebWindowElement {
public:
    FakeWindow() {
        SetKind(kKindWindow);
        LiveWindows().insert(this);
    }
    ~FakeWindow() override {
        LiveWindows().erase(this);
        Deleted().push_back(GetName().ToStdString());
    }
    ZebElementWindow* GetWidgetWindow() const override { return nullptr; }
    void MarkMainWidgetWindow() override { markedMain = true; }
    void SetWidgetWindowName(const QZString& name) override { widgetWindowName = name.ToStdString(); }
    void SetLevelByName(const QZString& level) override { levelName = level.ToStdString(); }
    void SetLocked(bool isLocked) override { locked = isLocked; }

    bool markedMain = false;
    std::string widgetWindowName = "(unset)";
    std::string levelName;
    bool locked = false;
};

class FakeView final : public ZebViewElement {
public:
    explicit FakeView(int kind = kKindImage) { SetKind(kind); }
    ~FakeView() override {
        // A view element leaves its window when it goes; that window must still exist.
        if (m_window != nullptr) {
            EXPECT_TRUE(LiveWindows().count(m_window)) << "view outlived its window";
        }
        Deleted().push_back(GetName().ToStdString());
    }
    ZebWindowElement* GetParentWindow() const override { return m_window; }
    void SetParentWindow(ZebWindowElement* window) override {
        if (m_window != nullptr) {
            EXPECT_TRUE(LiveWindows().count(m_window)) << "view left a deleted window";
        }
        m_window = window;
    }

private:
    ZebWindowElement* m_window = nullptr;
};

inline bool WasDeleted(const std::string& name) {
    for (const std::string& deleted : Deleted()) {
        if (deleted == name) return true;
    }
    return false;
}

class FakeSecretStore final : public ZebSecretStore {
public:
    FakeSecretStore() { ZebSetSecretStore(this); }
    ~FakeSecretStore() override { ZebSetSecretStore(nullptr); }

    bool IsAvailable() override {
        ++probes;
        return available;
    }
    ZebSecretStatus Store(const ZebSecretName& name, std::string_view label,
                          std::string_view secret) override {
        if (!available) return ZebSecretStatus::kUnavailable;
        if (failStores) {
            m_error = "the keyring refused";
            return ZebSecretStatus::kFailed;
        }
        ++stores;
        secrets[Key(name)] = std::string(secret);
        labels[Key(name)] = std::string(label);
        return ZebSecretStatus::kOk;
    }
    ZebSecretStatus Lookup(const ZebSecretName& name, std::string& secret) override {
        if (!available) return ZebSecretStatus::kUnavailable;
        auto found = secrets.find(Key(name));
        if (found == secrets.end()) return ZebSecretStatus::kNotFound;
        secret = found->second;
        return ZebSecretStatus::kOk;
    }
    std::string GetLastError() const override { return available ? m_error : "no service on the bus"; }

    static std::pair<std::string, std::string> Key(const ZebSecretName& name) {
        return {name.widget, name.preference};
    }

    bool available = true;
    bool failStores = false;
    int probes = 0;
    int stores = 0;
    std::map<std::pair<std::string, std::string>, std::string> secrets;
    std::map<std::pair<std::string, std::string>, std::string> labels;

private:
    std::string m_error;
};

class FakeDebugWindowHost final : public ZebDebugWindowHost {
public:
    FakeDebugWindowHost() { ZebSetDebugWindowHost(this); }
    ~FakeDebugWindowHost() override { ZebSetDebugWindowHost(nullptr); }
    bool GetWindowRect(QZEdgeRect& rect) override {
        ++asked;
        rect = current;
        return true;
    }
    void SetSavedWindowRect(const QZEdgeRect& rect) override { saved.push_back(rect); }

    QZEdgeRect current{10, 20, 410, 320};
    int asked = 0;
    std::vector<QZEdgeRect> saved;
};

}  // namespace runtime_test
