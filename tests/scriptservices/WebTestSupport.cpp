/*
 * Answers credentials prompts from a scripted queue and gives web tests an environment without
 * proxy variables, plus short helpers that fetch from the loopback server and convert strings.
 */
#include "WebTestSupport.h"

#include <cstdlib>

#include "script/services/ZebUIThread.h"

namespace service_test {

std::optional<QZModalUI::Credentials> CredentialsAnswers::AskCredentials(
    const QZModalUI::CredentialsRequest& request) {
    if (!ZebIsUIThread()) onUIThread = false;
    shown.push_back(request.text.ToStdString());
    if (answers.empty()) return std::nullopt;
    // Copied before the erase, which would leave a reference to the front dangling. An entry may
    // itself be nullopt, a cancelled prompt with more answers behind it.
    std::optional<QZModalUI::Credentials> answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

void WebTest::SetUp() {
    // Both spellings go, so no inherited setting can route loopback requests through a proxy.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
        ::unsetenv(name);
}

QZRef<QZWebRequest> WebTest::Request(const std::string& path) const {
    return QZRef<QZWebRequest>::Make(QZString(server.Url(path).c_str()));
}

std::string WebTest::FetchSync(const std::string& path) const {
    return Request(path)->FetchSync().ToStdString();
}

std::string Text(const QZString& text) { return text.ToStdString(); }

std::vector<std::string> Texts(const std::vector<QZString>& texts) {
    std::vector<std::string> out;
    for (const QZString& t : texts) out.push_back(t.ToStdString());
    return out;
}

}  // namespace service_test
