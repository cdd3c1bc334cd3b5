#pragma once
// What the web-request tests share: a fixture with a loopback server, a captured log, no proxy
// variables from the machine, and a presenter that answers credentials prompts as told.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "ServiceTestSupport.h"
#include "core/QZRef.h"
#include "render/QZModalUI.h"
#include "script/services/QZWebRequest.h"

namespace service_test {

// Answers every credentials prompt with the next answer in line (cancelled when none is left)
// and keeps the texts it was shown.
class CredentialsAnswers final : public QZModalUI::Presenter {
public:
    CredentialsAnswers() : m_previous(QZModalUI::SetPresenter(this)) {}
    ~CredentialsAnswers() override { QZModalUI::SetPresenter(m_previous); }
    int ShowMessageBox(const QZModalUI::MessageBox&) override { return 1; }
    std::optional<QZString> ChooseFile(const QZModalUI::FileRequest&) override { return std::nullopt; }
    std::optional<QZModalUI::Credentials> AskCredentials(
        const QZModalUI::CredentialsRequest& request) override;

    std::vector<std::optional<QZModalUI::Credentials>> answers;
    std::vector<std::string> shown;
    bool onUIThread = true;

private:
    QZModalUI::Presenter* m_previous;
};

class WebTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A new request for the path of the server.
    QZRef<QZWebRequest> Request(const std::string& path) const;
    std::string FetchSync(const std::string& path) const;

    LogCapture log;
    LoopbackHttpServer server;
};

std::string Text(const QZString& text);
std::vector<std::string> Texts(const std::vector<QZString>& texts);

}  // namespace service_test
