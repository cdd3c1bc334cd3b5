#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "WebTestSupport.h"
#include "script/services/ZebProxyForURL.h"
#include "script/services/ZebUIThread.h"
#include "tests/support/TestEnvironment.h"

using namespace service_test;

namespace {

using QZWebAuthTest = WebTest;
using QZWebTlsTrustTest = WebTest;

void Record(QZWebRequest* request, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(Text(request->GetResult()));
}

}  // namespace

// A server's 401: the user is asked (host and realm shown); what they give is sent again, as many
// times as they try; a cancelled prompt leaves "Could not load URL" and the 401. The password is
// never logged.
TEST_F(QZWebAuthTest, AServersChallengeIsPutToTheUser) {
    server.Route("/private", {.body = "welcome", .credentials = "ann:s3cret"});
    CredentialsAnswers prompt;
    prompt.answers = {QZModalUI::Credentials{QZString("ann"), QZString("wrong")},
                      QZModalUI::Credentials{QZString("ann"), QZString("s3cret")}};
    auto request = Request("/private");
    EXPECT_EQ(Text(request->FetchSync()), "welcome");
    EXPECT_EQ(request->GetStatus(), 200);
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[0], "The server 127.0.0.1 asks for a user name and a password (\"test realm\").");
    EXPECT_EQ(server.Requests().back().Header("Authorization"), "Basic " + Base64("ann:s3cret"));
    EXPECT_GE(request->GetResponseHeaders(QZString("WWW-Authenticate")).size(), 2u)
        << "the headers of the refused tries stay";
    for (const LogLine& line : log.lines) EXPECT_EQ(line.text.find("s3cret"), std::string::npos) << line.text;

    auto refused = Request("/private");
    EXPECT_EQ(Text(refused->FetchSync()), "Could not load URL");
    EXPECT_EQ(refused->GetStatus(), 401);
}

// A request that asks no one (a picture's) ends with the server's 401 or the proxy's 407 and a log
// line naming the host, fetched on the calling thread or by a worker; the prompt never shows.
// Reset makes a request ask again.
TEST_F(QZWebAuthTest, ARequestThatAsksNoOneEndsWithTheRefusal) {
    server.Route("/private", {.body = "welcome", .credentials = "ann:pw"});
    server.Route("/via", {.body = "proxied"});
    CredentialsAnswers prompt;
    prompt.answers = {QZModalUI::Credentials{QZString("ann"), QZString("pw")}};  // right, were it asked
    auto request = Request("/private");
    request->SetAskForCredentials(false);
    EXPECT_EQ(Text(request->FetchSync()), "Could not load URL");
    EXPECT_EQ(request->GetStatus(), 401);
    EXPECT_TRUE(log.Has("error", "The server 127.0.0.1 asks for a user name and a password")) << "logged";

    std::vector<std::string> results;
    request->FetchAsync(&Record, &results);
    ASSERT_TRUE(ServeUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0], "Could not load URL");
    EXPECT_EQ(request->GetStatus(), 401);

    LoopbackProxy proxy;
    ::setenv("http_proxy", proxy.Address().c_str(), 1);
    proxy.RequireCredentials("bob:pw");
    auto viaProxy = Request("/via");
    viaProxy->SetAskForCredentials(false);
    EXPECT_EQ(Text(viaProxy->FetchSync()), "Could not load URL");
    EXPECT_EQ(viaProxy->GetStatus(), 407);
    EXPECT_TRUE(log.Has("error", "The proxy 127.0.0.1 asks for a user name and a password"));
    EXPECT_TRUE(prompt.shown.empty());
    ::unsetenv("http_proxy");

    request->Reset();
    request->SetURL(QZString(server.Url("/private").c_str()));
    EXPECT_EQ(Text(request->FetchSync()), "welcome");
    EXPECT_EQ(prompt.shown.size(), 1u);
}

// Asked by a worker, the prompt still shows on the user-interface thread.
TEST_F(QZWebAuthTest, AWorkersPromptShowsOnTheUIThread) {
    server.Route("/private", {.body = "welcome", .credentials = "ann:pw"});
    CredentialsAnswers prompt;
    prompt.answers = {QZModalUI::Credentials{QZString("ann"), QZString("pw")}};
    std::vector<std::string> results;
    auto request = Request("/private");
    request->FetchAsync(&Record, &results);
    ASSERT_TRUE(ServeUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0], "welcome");
    EXPECT_TRUE(prompt.onUIThread);
}

// A prompt waiting for its turn is dropped when its fetch is cancelled; the worker stops waiting.
TEST_F(QZWebAuthTest, ACancelledFetchNeverShowsItsPrompt) {
    server.Route("/private", {.body = "welcome", .credentials = "ann:pw"});
    server.Route("/after", {.body = "after"});
    CredentialsAnswers prompt;
    std::vector<std::string> results;
    auto request = Request("/private");
    request->FetchAsync(&Record, &results);
    // The 401 has arrived once the worker posted its prompt (the queue is not served meanwhile).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ZebUIThreadTasksQueued() == 0 && std::chrono::steady_clock::now() < deadline)
        ZebWaitForUIThreadTask(std::chrono::milliseconds(10));
    request->Cancel();
    ServeFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_TRUE(results.empty());
    // The worker is free again.
    for (int i = 0; i < 4; ++i) Request("/after")->FetchAsync(&Record, &results);
    ASSERT_TRUE(ServeUntil([&] { return results.size() == 4; }));
}

// With a proxy in the environment the fetch goes through it (in absolute form) unless no_proxy
// names the host; a proxy's 407 is put to the user like a server's 401.
TEST_F(QZWebAuthTest, ProxiesComeFromDiscoveryAndMayAskForCredentials) {
    server.Route("/via", {.body = "proxied"});
    LoopbackProxy proxy;
    ::setenv("http_proxy", proxy.Address().c_str(), 1);
    QZString found;
    ASSERT_TRUE(ZebGetProxyForURL(QZString(server.Url("/via").c_str()), found));
    EXPECT_EQ(Text(found), proxy.Address());

    EXPECT_EQ(FetchSync("/via"), "proxied");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].target, server.Url("/via"));

    proxy.RequireCredentials("bob:pw");
    CredentialsAnswers prompt;
    prompt.answers = {QZModalUI::Credentials{QZString("bob"), QZString("pw")}};
    EXPECT_EQ(FetchSync("/via"), "proxied");
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0], "The proxy 127.0.0.1 asks for a user name and a password (\"proxy realm\").");

    ::setenv("no_proxy", "127.0.0.1", 1);
    const std::size_t before = proxy.Requests().size();
    EXPECT_EQ(FetchSync("/via"), "proxied");
    EXPECT_EQ(proxy.Requests().size(), before) << "no_proxy goes direct";
    EXPECT_FALSE(ZebGetProxyForURL(QZString(server.Url("/via").c_str()), found));
}

// An https address goes through the proxy in a tunnel; a proxy that wants credentials before it
// opens one is put to the user like a 407 to a plain request: a cancelled prompt leaves the 407 and
// "Could not load URL", an answered one asks for the tunnel again with the credentials.
TEST_F(QZWebAuthTest, AProxyAskingCredentialsForATunnelIsPutToTheUser) {
    LoopbackProxy proxy;
    proxy.RequireCredentials("bob:pw");
    ::setenv("https_proxy", proxy.Address().c_str(), 1);
    const QZString url(("https://127.0.0.1:" + std::to_string(server.Port()) + "/tunnel").c_str());
    CredentialsAnswers prompt;
    auto refused = QZRef<QZWebRequest>::Make(url);
    EXPECT_EQ(Text(refused->FetchSync()), "Could not load URL");
    EXPECT_EQ(refused->GetStatus(), 407);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0], "The proxy 127.0.0.1 asks for a user name and a password.");

    prompt.answers = {QZModalUI::Credentials{QZString("bob"), QZString("pw")}};
    QZRef<QZWebRequest>::Make(url)->FetchSync();
    EXPECT_EQ(prompt.shown.size(), 2u);
    ASSERT_FALSE(proxy.Requests().empty());
    EXPECT_EQ(proxy.Requests().back().method, "CONNECT");
    EXPECT_EQ(proxy.Requests().back().Header("Proxy-Authorization"), "Basic " + Base64("bob:pw"));
}

// https works only with a certificate the system trusts: a self-signed one fails the fetch ("",
// no status) at the handshake, before any request is read.
TEST(QZWebTlsTest, ASelfSignedCertificateIsRefused) {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    LoopbackHttpServer tls(LoopbackHttpServer::Mode::kTls);
    tls.Route("/secret", {.body = "should not arrive"});
    auto request = QZRef<QZWebRequest>::Make(QZString(tls.Url("/secret").c_str()));
    EXPECT_EQ(Text(request->FetchSync()), "");
    EXPECT_EQ(request->GetStatus(), 0);
    EXPECT_NE(request->GetFailure().find("certificate"), std::string::npos) << request->GetFailure();
    EXPECT_EQ(tls.RequestCount(), 0u);
}

// The authorities of the file QUILLOMATICS_CA_FILE names join the system's: with the loopback
// server's own certificate given that way its https answer arrives; without the variable, with a
// file of another authority and with a file that cannot be read, the certificate check still
// refuses it (and plain http never reads the file).
TEST_F(QZWebTlsTrustTest, AnAuthorityFromTheExtraFileIsTrusted) {
    LoopbackHttpServer tls(LoopbackHttpServer::Mode::kTls);
    tls.Route("/secret", {.body = "arrived"});
    LoopbackHttpServer stranger(LoopbackHttpServer::Mode::kTls);
    server.Route("/plain", {.body = "plain"});
    const std::string folder = qztest::MakeTempDir("ca");
    const auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    const std::string own = write("own.pem", tls.CertificatePem());
    const std::string other = write("other.pem", stranger.CertificatePem());
    const std::string garbage = write("garbage.pem", "not a certificate\n");
    struct Row {
        const char* what;
        std::optional<std::string> file;
        std::string result;
        int status;
        const char* logged;  // an error line that must be logged, or null
    } rows[] = {
        {"no variable", std::nullopt, "", 0, nullptr},
        {"empty variable", std::string(), "", 0, nullptr},
        {"the server's certificate", own, "arrived", 200, nullptr},
        {"another authority", other, "", 0, nullptr},
        {"no certificates in the file", garbage, "", 0, "cannot be read"},
        {"a missing file", folder + "/missing.pem", "", 0, "cannot be read"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.file)
            ::setenv("QUILLOMATICS_CA_FILE", row.file->c_str(), 1);
        else
            ::unsetenv("QUILLOMATICS_CA_FILE");
        log.lines.clear();
        auto request = QZRef<QZWebRequest>::Make(QZString(tls.Url("/secret").c_str()));
        EXPECT_EQ(Text(request->FetchSync()), row.result);
        EXPECT_EQ(request->GetStatus(), row.status);
        EXPECT_EQ(request->GetFailure().empty(), row.status == 200) << request->GetFailure();
        EXPECT_EQ(log.Has("error", "certificate authorities"), row.logged != nullptr);
        if (row.logged != nullptr) {
            EXPECT_TRUE(log.Has("error", row.logged));
        }
        EXPECT_EQ(FetchSync("/plain"), "plain");
    }
    EXPECT_EQ(tls.RequestCount(), 1u) << "only the trusted fetch got past the handshake";
    ::unsetenv("QUILLOMATICS_CA_FILE");
}
