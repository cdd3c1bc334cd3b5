// Pictures fetched through the web requests against the loopback server: a picture behind a user
// name and password is refused without a prompt (the server's 401 and a log line), while an open
// one arrives whole.
#include "script/ZebWebRequestUrlFetcher.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "render/QZModalUI.h"
#include "render/ZebImageSources.h"
#include "render/ZebQtString.h"
#include "tests/core/ElementTestSupport.h"
#include "tests/scriptservices/LoopbackHttpServer.h"

namespace {

using service_test::LoopbackHttpServer;

// Counts the prompts and would answer them with the right credentials.
class CountingPrompt final : public QZModalUI::Presenter {
public:
    // The presenter installs itself for its own lifetime and puts the previous one back when
    // destroyed, so it must be destroyed before the presenter it replaced.
    CountingPrompt() : m_previous(QZModalUI::SetPresenter(this)) {}
    ~CountingPrompt() override { QZModalUI::SetPresenter(m_previous); }
    int ShowMessageBox(const QZModalUI::MessageBox&) override { return 1; }
    std::optional<QZString> ChooseFile(const QZModalUI::FileRequest&) override { return std::nullopt; }
    // These credentials match the "ann:pw" of the private route. A fetcher that did prompt would
    // therefore get the picture, and the refusals would fail along with the count.
    std::optional<QZModalUI::Credentials> AskCredentials(const QZModalUI::CredentialsRequest&) override {
        ++asked;
        return QZModalUI::Credentials{QZString("ann"), QZString("pw")};
    }
    int asked = 0;

private:
    QZModalUI::Presenter* m_previous;
};

// The sides differ, 3 by 2, so a decoder that swapped width and height would not pass the size
// check.
std::string PngBytes() {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST(ZebWebRequestUrlFetcher, APictureBehindCredentialsIsRefusedWithoutAPrompt) {
    // A proxy taken from the environment could draw the loopback requests away from the test's own
    // server, so these names are cleared before the first fetch.
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    LoopbackHttpServer server;
    server.Route("/open.png", {.body = PngBytes()});
    server.Route("/private.png", {.body = PngBytes(), .credentials = "ann:pw"});
    CountingPrompt prompt;
    elements_test::LogCapture log;
    ZebWebRequestUrlFetcher fetcher;
    // ZebFetchImageFile is given no fetcher and uses the installed one, so the tested fetcher has
    // to be in place before the first picture and the previous one is put back at the end.
    ZebUrlFetcher* previous = ZebSetUrlFetcher(&fetcher);

    ZebDecodedImage picture;
    EXPECT_TRUE(ZebFetchImageFile(QZString(server.Url("/open.png").c_str()), picture));
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(picture.frames[0].size(), QSize(3, 2));
    EXPECT_FALSE(ZebFetchImageFile(QZString(server.Url("/private.png").c_str()), picture));

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // The direct call shows the status itself, which ZebFetchImageFile reduces to false.
    EXPECT_EQ(fetcher.FetchToFile(QZString(server.Url("/private.png").c_str()),
                                  ZebFromQString(file.fileName()), kZebImageFetchTimeoutSeconds),
              401);
    // Nothing of the refused answer may reach the file, or a caller could take an error page for a
    // picture.
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(prompt.asked, 0);
    const std::vector<std::string>& errors = log.errors;
    // The private picture was asked for twice, once through ZebFetchImageFile and once through
    // FetchToFile, and each refusal logs one line. The open picture adds none.
    EXPECT_EQ(
        std::count_if(errors.begin(), errors.end(),
                      [](const std::string& line) {
                          return line.find("The server 127.0.0.1 asks for a user name and a password") !=
                                 std::string::npos;
                      }),
        2);
    ZebSetUrlFetcher(previous);
}

}  // namespace
