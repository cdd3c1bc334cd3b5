// The script class URL against the loopback server: properties, the two fetches, the argument
// errors, and the life of an object whose asynchronous fetch is still running.
#include <gtest/gtest.h>
#include <js/GCAPI.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "ScriptTestSupport.h"
#include "script/ZebJSURL.h"
#include "script/services/ZebUIThread.h"
#include "tests/scriptservices/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"

namespace {

using script_test::ScriptTest;
using service_test::LoopbackHttpServer;

class ZebJSURLTest : public ScriptTest {
protected:
    void SetUp() override {
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        ScriptTest::SetUp();
        server.Route("/hello", {.headers = {"Set-Cookie: a=1", "Set-Cookie: b=2"}, .body = "hello"});
        server.Route("/held", {.body = "late", .gate = "held"});
    }

    // Defines `base` as the server's address and runs the script.
    bool RunWithBase(const std::string& script) {
        return Run(("var base = '" + server.Url("") + "';\n" + script).c_str());
    }

    // Serves the user-interface-thread queue (there is no Qt event loop here) until the expression
    // is true; a guard against hangs, not a measurement.
    bool ServeUntil(const char* expression) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            ZebRunUIThreadTasks();
            if (Eval(expression) == "true") return true;
            ZebWaitForUIThreadTask(std::chrono::milliseconds(10));
        }
        return false;
    }
    void ServeFor(std::chrono::milliseconds time) {
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < deadline) {
            ZebRunUIThreadTasks();
            ZebWaitForUIThreadTask(std::chrono::milliseconds(10));
        }
    }

    LoopbackHttpServer server;
};

}  // namespace

// Properties: every written value becomes a string; response and result are read-only; writing
// postData (even "") makes the next fetch a POST, and an empty POST ends at once.
TEST_F(ZebJSURLTest, PropertiesHoldTextsAndTheReadOnlyOnesStayPut) {
    ASSERT_TRUE(Run("var u = new URL(); u.location = 5; u.outputFile = ''; u.response = 7; u.result = 'x';"));
    EXPECT_EQ(Eval("typeof u.location + ':' + u.location"), "string:5");
    EXPECT_EQ(Eval("u.response + '|' + u.result + '|' + u.postData"), "0||");
    ASSERT_TRUE(RunWithBase("var p = new URL(); p.postData = ''; var r = p.fetch(base + '/hello');"));
    EXPECT_EQ(Eval("r"), "Could not load URL with POST");
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_EQ(Eval("URL.prototype.fetch.length + ',' + URL.prototype.fetchAsync.length + ',' + "
                   "URL.prototype.addPostFile.length + ',' + URL.prototype.setRequestHeader.length"),
              "1,1,2,2");
}

// fetch: the argument becomes the location first; the time-out given holds for that fetch only;
// headers come back as arrays with their blanks; a missing URL raises.
TEST_F(ZebJSURLTest, FetchReturnsTheResultAndKeepsTheResponse) {
    ASSERT_TRUE(RunWithBase("var u = new URL(); var r = u.fetch(base + '/hello', 5);"));
    EXPECT_EQ(Eval("r + '|' + u.result + '|' + u.response"), "hello|hello|200");
    EXPECT_EQ(Eval("u.location"), server.Url("/hello"));
    EXPECT_EQ(Eval("JSON.stringify(u.getResponseHeaders('Set-Cookie'))"), R"([" a=1"," b=2"])");
    EXPECT_EQ(Eval("u.getResponseHeaders('set-cookie').length"), "0");
    ZebJSURLData* data = NativeOf<ZebJSURL>("u");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Request().GetTimeout(), 5);
    ASSERT_TRUE(Run("u.fetch();"));
    EXPECT_EQ(data->Request().GetTimeout(), 60);
    EXPECT_EQ(Eval("new URL().fetch()"),
              "<exception: Error: fetch: no URL specified. Either set one in the URL.location or pass as the "
              "parameter.>");
}

TEST_F(ZebJSURLTest, ArgumentErrorsRaiseTheirTexts) {
    struct Row {
        const char* expression;
        const char* error;
    } rows[] = {
        {"new URL().fetchAsync()",
         "fetchAsync: no parameters specified. You must at least pass a completion function"},
        {"new URL().fetchAsync(5)", "fetchAsync: Invalid parameter type (number instead of function)"},
        {"new URL().fetchAsync({}, 'x')", "fetchAsync: Invalid parameter type (object instead of function)"},
        {"new URL().fetchAsync(function () {})",
         "fetchAsync: no URL specified. Either set one in the URL.location or pass as second parameter."},
        {"new URL().setRequestHeader('a')",
         "setRequestHeader(): Wrong number of parameters. Got 1, expected 2"},
        {"new URL().setRequestHeader(Symbol(), 'v')",
         "setRequestHeader(): Unable to convert parameter 1 to a string"},
        {"new URL().setRequestHeader('n', Symbol())",
         "setRequestHeader(): Unable to convert parameter 2 to a string"},
        {"new URL().getResponseHeaders()",
         "getResponseHeader(): Wrong number of parameters. Got 0, expected 1"},
        {"new URL().getResponseHeaders(Symbol())",
         "getResponseHeader(): Unable to convert parameter 1 to a string"},
        {"new URL().addPostFile('a')", "addPostFile: wrong number of parameters. Expected 2, got 1"},
        {"new URL().addPostFile('a', 'b', 'c')",
         "addPostFile: wrong number of parameters. Expected 2, got 3"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Eval(row.expression), std::string("<exception: Error: ") + row.error + ">")
            << row.expression;
}

// An object nobody holds still completes: it and its function are rooted while the fetch runs
// (collections in between change nothing); the function gets the object, with the global object as
// this, and sees the finished fetch.
TEST_F(ZebJSURLTest, AnUnheldObjectCompletesWithItsFunction) {
    ASSERT_TRUE(
        RunWithBase("var got = null, self = null;"
                    "(function () { new URL().fetchAsync(function (u) { got = u.result + ':' + u.response;"
                    " self = (this === globalThis); }, base + '/hello'); })();"));
    JS_GC(Cx());
    ASSERT_TRUE(ServeUntil("got !== null"));
    EXPECT_EQ(Eval("got + ',' + self"), "hello:200,true");
}

// A completion that fetches again is called again; the object lives on between fetches with no
// variable holding it.
TEST_F(ZebJSURLTest, ACompletionMayPoll) {
    ASSERT_TRUE(
        RunWithBase("var ticks = 0; (function () { new URL().fetchAsync(function tick(u) {"
                    " if (++ticks < 3) u.fetchAsync(tick); }, base + '/hello'); })();"));
    for (int i = 0; i < 3; ++i) {
        JS_GC(Cx());
        ServeFor(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(ServeUntil("ticks == 3"));
    ServeFor(std::chrono::milliseconds(200));
    EXPECT_EQ(Eval("ticks"), "3");
    EXPECT_EQ(server.RequestCount(), 3u);
}

// cancel() and clear() drop a running fetch (its function never runs); clear() empties the object;
// fetch() cancels an asynchronous fetch of the same object.
TEST_F(ZebJSURLTest, CancelClearAndFetchEndAnAsynchronousFetch) {
    ASSERT_TRUE(
        RunWithBase("var called = 0; var a = new URL(), b = new URL(), c = new URL();"
                    "b.fetch(base + '/hello');"
                    "a.fetchAsync(function () { called++; }, base + '/held');"
                    "b.fetchAsync(function () { called++; }, base + '/held');"
                    "c.fetchAsync(function () { called++; }, base + '/held');"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server.WaitingAt("held") < 3 && std::chrono::steady_clock::now() < deadline)
        ServeFor(std::chrono::milliseconds(10));
    ASSERT_TRUE(RunWithBase("a.cancel(); b.clear(); var r = c.fetch(base + '/hello');"));
    server.Release("held");
    ServeFor(std::chrono::milliseconds(300));
    EXPECT_EQ(Eval("called"), "0");
    EXPECT_EQ(Eval("r"), "hello");
    EXPECT_EQ(Eval("b.response + '|' + b.result + '|' + b.location + '|' + "
                   "b.getResponseHeaders('Set-Cookie').length"),
              "0|||0");
}

// A completion that throws is reported as a script error; its object is unrooted all the same
// and can fetch again.
TEST_F(ZebJSURLTest, AThrowingCompletionIsReported) {
    ASSERT_TRUE(
        RunWithBase("var u = new URL(); var after = null;"
                    "u.fetchAsync(function () { throw new Error('broken completion'); }, base + '/hello');"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (log.Of("script error").empty() && std::chrono::steady_clock::now() < deadline)
        ServeFor(std::chrono::milliseconds(10));
    ASSERT_EQ(log.Of("script error").size(), 1u);
    EXPECT_NE(log.Of("script error")[0].find("broken completion"), std::string::npos);
    ASSERT_TRUE(Run("u.fetchAsync(function (x) { after = x.result; });"));
    ASSERT_TRUE(ServeUntil("after !== null"));
    EXPECT_EQ(Eval("after"), "hello");
}

// Request headers and files: "Cookie" values join; a file's script path (a backslash before a
// blank) becomes the platform path, and the request a POST.
TEST_F(ZebJSURLTest, HeadersAndFilesReachTheRequest) {
    const std::string folder = qztest::MakeTempDir("url");
    std::ofstream(folder + "/a b.txt") << "file body";
    server.Route("/up", {.body = "stored"});
    ASSERT_TRUE(RunWithBase(
        "var u = new URL(); u.setRequestHeader('Cookie', 'a=1'); u.setRequestHeader('Cookie', 'b=2');"
        "u.addPostFile('f', '" +
        folder + "/a\\\\ b.txt'); var r = u.fetch(base + '/up');"));
    EXPECT_EQ(Eval("r"), "stored");
    const service_test::RecordedRequest seen = server.Requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.Header("Cookie"), "a=1; b=2");
    EXPECT_NE(seen.body.find("filename=\"a b.txt\"\r\nContent-Type: text/plain\r\n\r\nfile body\r\n"),
              std::string::npos)
        << seen.body;
}
