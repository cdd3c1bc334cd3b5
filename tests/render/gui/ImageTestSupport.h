#pragma once
// Fixtures for the image view tests: pictures written as PNG or GIF files (Qt writes no GIF, so a
// small writer of uncompressed GIFs is here), a capture of the error log, and an HTTP server on the
// loopback interface that answers from a table.
#include <QByteArray>
#include <QImage>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/ZebLogContext.h"
#include "core/ZebLogSink.h"

namespace imagetest {

QByteArray PngBytes(const QImage& image);
// Writes bytes to a file in a fresh private folder; returns its path.
std::string WriteTempFile(const std::string& name, const QByteArray& bytes);

// One frame of a GIF: a colour index per pixel (row by row) and its stored delay in hundredths
// (-1: no graphic control block).
struct GifFrame {
    std::vector<int> indices;
    int delay = -1;
    // The frame's own size at the top-left of the screen; 0: the whole screen.
    int width = 0;
    int height = 0;
};
// A GIF of the given size with a palette of up to 128 colours, frames in order, and a loop count
// (-1: no loop block; 0: for ever).
QByteArray GifBytes(int width, int height, const std::vector<QRgb>& palette,
                    const std::vector<GifFrame>& frames, int loopCount);
// A frame of one colour.
GifFrame SolidFrame(int width, int height, int index, int delay);

// A PNG header claiming the given size, with a valid checksum, and a little image data after it.
QByteArray PngWithClaimedSize(std::uint32_t width, std::uint32_t height);

// Lets every log line through and keeps the error lines, for its lifetime.
class LogCapture final : public ZebLogSink, public ZebLogContext {
public:
    LogCapture();
    ~LogCapture() override;
    int GetDebugLevel() const noexcept override { return 2; }
    QZString GetWidgetName() const override { return QZString(); }
    void Print(const CStringW&) override {}
    void PrintTimed(const CStringW&) override {}
    void PrintError(const CStringW& text) override;
    void PrintScriptError(const CStringW&, const CStringW&, const CStringW&, int) override {}
    void PrintScriptWarning(const CStringW&, const CStringW&, const CStringW&) override {}
    void PrintInfo(const CStringW&) override {}
    void ShowWindow() override {}

    std::vector<std::string> errors;

private:
    const ZebLogContext* m_previousContext;
};

// Answers GET requests on 127.0.0.1 from a table of path -> (status, body); unknown paths get 404.
// Serves on a thread of its own until destroyed.
class LoopbackHttpServer {
public:
    struct Answer {
        int status;
        QByteArray body;
    };
    explicit LoopbackHttpServer(std::map<std::string, Answer> answers);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool IsListening() const { return m_listener >= 0; }
    std::string Url(const std::string& path) const;
    int RequestCount() const { return m_requests.load(); }

private:
    void Serve();

    std::map<std::string, Answer> m_answers;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// The names of the files in a folder that begin with prefix.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix);

}  // namespace imagetest
