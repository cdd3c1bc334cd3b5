#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "WebTestSupport.h"
#include "script/services/QZWebPostBody.h"
#include "script/services/QZWebTransfer.h"
#include "tests/support/TestEnvironment.h"

using namespace service_test;

namespace {

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

using QZWebRequestTest = WebTest;

}  // namespace

// A plain GET: "http://" is added to a URL without a scheme; the request carries the engine's
// agent and none of libcurl's own extras; the body is the result, the headers keep the blank after
// the colon, and the status is read.
TEST_F(QZWebRequestTest, AGetSendsWhatTheEngineAlwaysSentAndReadsTheAnswer) {
    server.Route("/hello", {.headers = {"X-One: first", "X-Two:tight"}, .body = "hello world"});
    auto request = QZRef<QZWebRequest>::Make(
        QZString(("127.0.0.1:" + std::to_string(server.Port()) + "/hello?q=1").c_str()));
    EXPECT_EQ(Text(request->FetchSync()), "hello world");
    EXPECT_EQ(request->GetStatus(), 200);
    EXPECT_EQ(Texts(request->GetResponseHeaders(QZString("X-One"))), std::vector<std::string>{" first"});
    EXPECT_EQ(Texts(request->GetResponseHeaders(QZString("X-Two"))), std::vector<std::string>{"tight"});
    EXPECT_TRUE(request->GetResponseHeaders(QZString("x-one")).empty()) << "names match exactly";

    const std::vector<RecordedRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/hello?q=1");
    EXPECT_EQ(seen[0].Header("User-Agent"), "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US)");
    for (const char* absent : {"Accept", "Expect", "Cookie", "Accept-Encoding", "Content-Type"})
        EXPECT_FALSE(seen[0].HasHeader(absent)) << absent;
    EXPECT_NE(seen[0].raw.find("GET /hello?q=1 HTTP/1.1\r\n"), std::string::npos);
}

// Headers: one value per name (names exact), "Cookie" values joined; sent as "name:value" in name
// order; a header that could add lines of its own is refused with an information line, and the
// value of a refused credentials header stays out of the log.
TEST_F(QZWebRequestTest, RequestHeadersReplaceJoinCookiesAndRefuseLineBreaks) {
    server.Route("/h", {.body = "x"});
    auto request = Request("/h");
    request->SetRequestHeader(QZString("X-Kept"), QZString("old"));
    request->SetRequestHeader(QZString("X-Kept"), QZString("new"));
    request->SetRequestHeader(QZString("Cookie"), QZString("a=1"));
    request->SetRequestHeader(QZString("Cookie"), QZString("b=2"));
    request->SetRequestHeader(QZString("cookie"), QZString("c=3"));
    request->SetRequestHeader(QZString("X-Evil"), QZString("v\r\nInjected: yes"));
    request->SetRequestHeader(QZString("Authorization"), QZString("Basic c2VjcmV0\n"));
    request->SetRequestHeader(QZString("Accept"), QZString("text/plain"));
    request->FetchSync();
    const RecordedRequest seen = server.Requests().at(0);
    EXPECT_EQ(seen.Header("X-Kept"), "new");
    EXPECT_NE(seen.raw.find("\r\nCookie:a=1; b=2\r\n"), std::string::npos) << seen.raw;
    EXPECT_NE(seen.raw.find("\r\ncookie:c=3\r\n"), std::string::npos) << seen.raw;
    EXPECT_NE(seen.raw.find("\r\nAccept:text/plain\r\n"), std::string::npos) << seen.raw;
    EXPECT_LT(seen.raw.find("\r\nAccept:"), seen.raw.find("\r\nCookie:")) << "sent in name order";
    EXPECT_FALSE(seen.HasHeader("Injected"));
    EXPECT_FALSE(seen.HasHeader("X-Evil"));
    EXPECT_FALSE(seen.HasHeader("Authorization"));
    EXPECT_TRUE(log.Has("info", "Couldn't add header X-Evil:v\r\nInjected: yes, err Invalid argument"));
    EXPECT_TRUE(log.Has("info", "Couldn't add header Authorization:(hidden), err Invalid argument"));
    EXPECT_FALSE(log.Has("info", "c2VjcmV0"));
}

// Response headers gather over the fetches of one request (both cookies of a response each with
// its blank) until Reset, which empties everything.
TEST_F(QZWebRequestTest, ResponseHeadersGatherOverFetchesUntilReset) {
    server.Route("/c", {.headers = {"Set-Cookie: a=1", "Set-Cookie: b=2"}, .body = "x"});
    auto request = Request("/c");
    request->SetRequestHeader(QZString("X-A"), QZString("1"));
    request->FetchSync();
    EXPECT_EQ(Texts(request->GetResponseHeaders(QZString("Set-Cookie"))),
              (std::vector<std::string>{" a=1", " b=2"}));
    request->FetchSync();
    EXPECT_EQ(request->GetResponseHeaders(QZString("Set-Cookie")).size(), 4u);
    request->Reset();
    EXPECT_TRUE(request->GetResponseHeaders(QZString("Set-Cookie")).empty());
    EXPECT_EQ(request->GetStatus(), 0);
    EXPECT_EQ(Text(request->GetResult()), "");
    EXPECT_EQ(Text(request->GetURL()), "");
    EXPECT_EQ(request->GetTimeout(), 60);
    EXPECT_FALSE(request->IsPost());
}

// What a fetch gives for each kind of answer.
TEST_F(QZWebRequestTest, ResultsFollowTheStatusAndTheBody) {
    server.Route("/empty", {.body = ""});
    server.Route("/missing", {.status = 404, .reason = "Not Found", .body = "gone"});
    server.Route("/latin1", {.body = "\xe9t\xe9"});
    server.Route("/utf8", {.body = "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"});
    server.Route("/declared", {.body = "<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?><a>\xe1</a>"});
    server.Route("/no-length", {.body = "until the end", .contentLength = false});
    server.Route("/no-length-latin1", {.body = "caf\xe9 " + std::string(70000, 'a'), .contentLength = false});
    server.Route("/utf16", {.body = std::string("\xff\xfe\xe9\0t\0\r\0\n\0", 10)});
    struct Row {
        const char* path;
        bool post;
        int status;
        std::string result;
    } rows[] = {
        {"/empty", false, 200, "Could not load URL"},
        {"/missing", false, 404, "Could not load URL"},
        {"/missing", true, 404, "Could not load URL with POST"},
        {"/latin1", false, 200, "\xc3\xa9t\xc3\xa9"},
        // Undeclared UTF-8 reads as windows-1252, as widgets have always seen it.
        {"/utf8", false, 200, "\xc3\x83\xc2\xa9t\xc3\x83\xc2\xa9 \xc3\xa2\xe2\x80\x9a\xc2\xac"},
        {"/declared", false, 200, "<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?><a>\xce\xb1</a>"},
        {"/no-length", false, 200, "until the end"},
        {"/no-length-latin1", false, 200, "caf\xc3\xa9 " + std::string(70000, 'a')},
        {"/utf16", false, 200, "\xc3\xa9t\r\n"},
    };
    for (const Row& row : rows) {
        auto request = Request(row.path);
        if (row.post) request->SetPostData(QZString("a=1"));
        EXPECT_EQ(Text(request->FetchSync()), row.result) << row.path;
        EXPECT_EQ(request->GetStatus(), row.status) << row.path;
    }
}

// With an output file the body's bytes land there exactly and the result is empty; an empty body
// writes no file; a file that cannot be written gives "".
TEST_F(QZWebRequestTest, AnOutputFileHoldsExactlyTheBody) {
    const std::string bytes("\x00\x01\r\n\x1a\xff binary", 12);
    server.Route("/bin", {.body = bytes});
    server.Route("/empty", {.body = ""});
    const std::string folder = qztest::MakeTempDir("out");
    auto request = Request("/bin");
    request->SetOutputFile(QZString((folder + "/file.bin").c_str()));
    EXPECT_EQ(Text(request->FetchSync()), "");
    EXPECT_EQ(ReadFileBytes(folder + "/file.bin"), bytes);

    auto empty = Request("/empty");
    empty->SetOutputFile(QZString((folder + "/none.bin").c_str()));
    EXPECT_EQ(Text(empty->FetchSync()), "Could not load URL");
    EXPECT_FALSE(Exists(folder + "/none.bin"));

    auto nowhere = Request("/bin");
    nowhere->SetOutputFile(QZString((folder + "/no/such/folder/file").c_str()));
    EXPECT_EQ(Text(nowhere->FetchSync()), "");
    EXPECT_EQ(nowhere->GetStatus(), 200);
}

// POST data alone travels URL-encoded as written, byte for byte.
TEST_F(QZWebRequestTest, PostDataAloneIsSentAsWritten) {
    server.Route("/form", {.body = "thanks"});
    auto request = Request("/form");
    request->SetPostData(QZString("a=1&b=%20x&c=\xc3\xa9"));
    EXPECT_EQ(Text(request->FetchSync()), "thanks");
    const RecordedRequest seen = server.Requests().at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.body, "a=1&b=%20x&c=\xc3\xa9");
    EXPECT_FALSE(seen.HasHeader("Expect"));
}

// With files the body is a multipart form: fields as written (a name alone has an empty value),
// names escaped inside their quotes, each file with its name and type, its bytes closed by one
// line end.
TEST_F(QZWebRequestTest, PostFilesMakeAMultipartForm) {
    server.Route("/up", {.body = "stored"});
    const std::string folder = qztest::MakeTempDir("up");
    const std::string path = folder + "/pic.png";
    { std::ofstream(path, std::ios::binary) << std::string("\x89PNG\r\n", 6); }
    auto request = Request("/up");
    request->SetPostData(QZString("a=1&flag&q\"=x"));
    request->AddPostFile(QZString("file"), QZString(path.c_str()));
    EXPECT_EQ(Text(request->FetchSync()), "stored");
    const RecordedRequest seen = server.Requests().at(0);
    EXPECT_EQ(seen.Header("Content-Type"), "multipart/form-data; boundary=Part-Boundary");
    EXPECT_EQ(seen.body,
              "--Part-Boundary\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
              "--Part-Boundary\r\nContent-Disposition: form-data; name=\"flag\"\r\n\r\n\r\n"
              "--Part-Boundary\r\nContent-Disposition: form-data; name=\"q%22\"\r\n\r\nx\r\n"
              "--Part-Boundary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"pic.png\"\r\n"
              "Content-Type: image/png\r\n\r\n\x89PNG\r\n\r\n"
              "--Part-Boundary--\r\n");
}

// A body that cannot be built ends the fetch before anything is sent.
TEST_F(QZWebRequestTest, RefusedPostBodiesFailBeforeConnecting) {
    const std::string folder = qztest::MakeTempDir("up");
    const std::string file = folder + "/f.txt";
    std::ofstream(file) << "x";
    struct Row {
        std::string data;
        std::string postFile;  // "" for none
        std::vector<std::string> errors;
    } rows[] = {
        {"a=1=2", file, {"POST data seems malformed"}},
        {"a=1&&b=2", file, {"POST data seems malformed"}},
        {"=1", file, {"POST data seems malformed"}},
        {"a=1", "/no/such/file", {"POST file '/no/such/file' does not exist."}},
        {"a=1", folder, {"POST file '" + folder + "' does not exist."}},
        {"", "", {}},  // an empty POST is refused without a line
    };
    for (const Row& row : rows) {
        log.lines.clear();
        auto request = Request("/never");
        request->SetPostData(QZString(row.data.c_str()));
        if (!row.postFile.empty()) request->AddPostFile(QZString("f"), QZString(row.postFile.c_str()));
        EXPECT_EQ(Text(request->FetchSync()), "Could not load URL with POST") << row.data;
        EXPECT_EQ(request->GetStatus(), 0);
        EXPECT_EQ(log.Of("error"), row.errors) << row.data;
    }
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(QZWebPostBodyTest, ContentTypesComeFromTheExtension) {
    struct Row {
        const char* name;
        const char* type;
    } rows[] = {
        {"/a/b/photo.PNG", "image/png"},
        {"notes.txt", "text/plain"},
        {"archive.gz", "application/gzip"},
        {"Makefile", "application/octet-stream"},
        {"x.no-such-type", "application/octet-stream"},
        {"/dir.d/file", "application/octet-stream"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QZWebPostBody::GetContentType(QZString(row.name)), row.type) << row.name;
}

// Redirects are followed to the last answer, whose status and headers alone count; a loop, or a
// redirect to a scheme other than http and https, fails the fetch ("", no status) and reads
// nothing there.
TEST_F(QZWebRequestTest, RedirectsAreFollowedOnlyOverHttp) {
    server.Route("/from", {.status = 302, .reason = "Found", .headers = {"Location: /to", "X-Hop: 1"}});
    server.Route("/to", {.headers = {"X-Final: yes"}, .body = "arrived"});
    server.Route("/loop", {.status = 302, .reason = "Found", .headers = {"Location: /loop"}});
    server.Route("/file", {.status = 302, .reason = "Found", .headers = {"Location: file:///etc/passwd"}});
    server.Route("/ftp", {.status = 301, .reason = "Moved", .headers = {"Location: ftp://127.0.0.1/x"}});

    auto followed = Request("/from");
    EXPECT_EQ(Text(followed->FetchSync()), "arrived");
    EXPECT_EQ(followed->GetStatus(), 200);
    EXPECT_TRUE(followed->GetResponseHeaders(QZString("X-Hop")).empty());
    EXPECT_EQ(Texts(followed->GetResponseHeaders(QZString("X-Final"))), std::vector<std::string>{" yes"});

    for (const char* path : {"/loop", "/file", "/ftp"}) {
        auto request = Request(path);
        EXPECT_EQ(Text(request->FetchSync()), "") << path;
        EXPECT_EQ(request->GetStatus(), 0) << path;
        EXPECT_TRUE(request->GetResponseHeaders(QZString("Location")).empty()) << path;
    }
    EXPECT_EQ(server.RequestCount(), 2u + 11u + 1u + 1u);
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"})
        EXPECT_EQ(Text(QZRef<QZWebRequest>::Make(QZString(url))->FetchSync()), "") << url;
}

// Servers that never answer, or drip their answer, end within the time-out's bounds: a silent one
// after the time-out, an endless drip at the latest after five time-outs; a short drip completes.
TEST_F(QZWebRequestTest, SilentAndDrippingServersAreBoundedByTheTimeout) {
    server.Route("/silent", {.silent = true});
    server.Route("/drip", {.body = std::string(100000, 'd'), .drip = std::chrono::milliseconds(400)});
    server.Route("/short", {.body = "abc", .drip = std::chrono::milliseconds(200)});
    auto silent = Request("/silent");
    silent->SetTimeout(1);
    EXPECT_EQ(Text(silent->FetchSync()), "");
    EXPECT_NE(silent->GetFailure().find("Timeout"), std::string::npos) << silent->GetFailure();
    auto drip = Request("/drip");
    drip->SetTimeout(1);
    EXPECT_EQ(Text(drip->FetchSync()), "");
    EXPECT_NE(drip->GetFailure().find("Timeout"), std::string::npos) << drip->GetFailure();
    EXPECT_EQ(Text(Request("/short")->FetchSync()), "abc");
}

// Bodies past the cap are dropped, announced by length or not; answers that are not HTTP fail, and
// so does a header block with a line that is no header (libcurl refuses it); header bytes that
// are not UTF-8 read as windows-1252.
TEST_F(QZWebRequestTest, OversizedAndMalformedAnswersFailCleanly) {
    const std::size_t cap = QZWebTransfer::kMaxBodyBytes;
    server.Route("/announced", {.raw = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(cap + 1) +
                                       "\r\nConnection: close\r\n\r\nxyz"});
    server.Route("/unannounced", {.body = std::string(cap + 1, 'b'), .contentLength = false});
    server.Route("/garbage", {.raw = "this is not http\r\n\r\n"});
    server.Route("/colonless", {.raw = "HTTP/1.1 200 OK\r\nNo colon here\r\nContent-Length: 2\r\n\r\nok"});
    server.Route("/latin", {.raw = "HTTP/1.1 200 OK\r\nX-Name: caf\xe9\r\nContent-Length: 2\r\n"
                                   "Connection: close\r\n\r\nok"});
    for (const char* path : {"/announced", "/unannounced"}) {
        log.lines.clear();
        EXPECT_EQ(FetchSync(path), "") << path;
        EXPECT_TRUE(log.Has("error", "passed 67108864 bytes and was dropped")) << path;
    }
    EXPECT_EQ(FetchSync("/garbage"), "");
    EXPECT_EQ(FetchSync("/colonless"), "");
    auto latin = Request("/latin");
    EXPECT_EQ(Text(latin->FetchSync()), "ok");
    EXPECT_EQ(Texts(latin->GetResponseHeaders(QZString("X-Name"))), std::vector<std::string>{" caf\xc3\xa9"});
}

// A log line about a fetch names its address without the user name and password written into it
// (an "@" further on is no part of them).
TEST_F(QZWebRequestTest, LogLinesLeaveOutTheCredentialsOfTheAddress) {
    server.Route("/announced", {.raw = "HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n"
                                       "Connection: close\r\n\r\nxyz"});
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    auto request =
        QZRef<QZWebRequest>::Make(QZString(("http://ann:s3cret@" + host + "/announced?to=a@b").c_str()));
    EXPECT_EQ(Text(request->FetchSync()), "");
    EXPECT_EQ(log.Of("error"),
              std::vector<std::string>{"The response of http://" + host +
                                       "/announced?to=a@b passed 67108864 bytes and was dropped"});
}

// The cap is on bodies kept: an answer other than 200 that announces a body past it is still that
// answer (its status, "Could not load URL", no error line), and a challenge so announced is still
// put to the user.
TEST_F(QZWebRequestTest, AnErrorAnswerAnnouncingAHugeBodyIsStillThatAnswer) {
    server.Route("/gone", {.raw = "HTTP/1.1 404 Not Found\r\nX-Why: gone\r\nContent-Length: 999999999999\r\n"
                                  "Connection: close\r\n\r\nxyz"});
    server.Route("/private", {.raw = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"big\"\r\n"
                                     "Content-Length: 999999999999\r\nConnection: close\r\n\r\nxyz"});
    auto gone = Request("/gone");
    EXPECT_EQ(Text(gone->FetchSync()), "Could not load URL");
    EXPECT_EQ(gone->GetStatus(), 404);
    EXPECT_EQ(Texts(gone->GetResponseHeaders(QZString("X-Why"))), std::vector<std::string>{" gone"});
    EXPECT_TRUE(log.Of("error").empty());

    CredentialsAnswers prompt;
    auto challenged = Request("/private");
    EXPECT_EQ(Text(challenged->FetchSync()), "Could not load URL");
    EXPECT_EQ(challenged->GetStatus(), 401);
    EXPECT_EQ(prompt.shown, std::vector<std::string>{
                                "The server 127.0.0.1 asks for a user name and a password (\"big\")."});
}

TEST(QZWebTransferTest, URLsAreCompletedAndEscaped) {
    struct Row {
        const char* given;
        const char* sent;
    } rows[] = {
        {"example.com/a", "http://example.com/a"},
        {"https://example.com/a b", "https://example.com/a%20b"},
        {"http://example.com/\xc3\xa9?x=\r\n", "http://example.com/%C3%A9?x=%0D%0A"},
        {"HTTP://example.com/%41", "HTTP://example.com/%41"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QZWebTransfer::CompleteURL(QZString(row.given)), row.sent) << row.given;
}
