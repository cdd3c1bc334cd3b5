#pragma once
// Loopback servers for the web-request tests, inside the test binary: an HTTP/1.1 server (plain, or
// TLS with a self-signed certificate made on the spot) with scripted answers per path, and a tiny
// forward proxy. Each listens on 127.0.0.1 at a port of its own, serves every connection on a
// thread of its own, answers one request per connection ("Connection: close") and records every
// request it read, raw bytes included.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace service_test {

struct RecordedRequest {
    std::string raw;  // request line and headers as received, up to the blank line
    std::string method;
    std::string target;                                        // as written on the request line
    std::vector<std::pair<std::string, std::string>> headers;  // values trimmed
    std::string body;
    // The first value of the header (name compared without case), or "".
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

// What the server answers on one path.
struct ScriptedResponse {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::string> headers;  // raw lines "Name: value"
    std::string body;
    bool contentLength = true;           // send Content-Length (otherwise the body ends with the connection)
    std::chrono::milliseconds delay{0};  // before the status line
    std::chrono::milliseconds drip{0};   // between body bytes, one byte at a time
    bool silent = false;                 // read the request, then say nothing until the server stops
    std::string gate;                    // hold the answer until Release(gate)
    std::string credentials;             // "user:password": without these (Basic) answer 401
    std::string raw;                     // when set, the whole answer as these bytes
};

class LoopbackHttpServer {
public:
    enum class Mode { kPlain, kTls };

    explicit LoopbackHttpServer(Mode mode = Mode::kPlain);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port><path>" (https for TLS).
    std::string Url(const std::string& path) const;
    // The TLS server's self-signed certificate as PEM ("" for a plain server): trusting it as an
    // authority lets clients accept the server.
    std::string CertificatePem() const;

    // The answer for a path (the target without its query); unknown paths get 404.
    void Route(const std::string& path, ScriptedResponse response);

    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount() const;
    // Connections being served right now, and the most there ever were at once.
    int ActiveConnections() const { return m_active.load(); }
    int MostActiveConnections() const { return m_mostActive.load(); }
    // Connections waiting at the gate.
    int WaitingAt(const std::string& gate) const;
    void Release(const std::string& gate);

private:
    struct Tls;
    void Accept();
    void Serve(int fd);

    std::unique_ptr<Tls> m_tls;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_active{0};
    std::atomic<int> m_mostActive{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, ScriptedResponse> m_routes;
    std::vector<RecordedRequest> m_requests;
    std::map<std::string, int> m_waiting;
    std::map<std::string, bool> m_released;
    std::vector<int> m_connections;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

// A forward proxy: it takes requests in absolute form ("GET http://host:port/path HTTP/1.1"),
// records them, passes them on to the host in origin form and relays the answer. With credentials
// set, a request without them (Proxy-Authorization, Basic) gets 407.
class LoopbackProxy {
public:
    LoopbackProxy();
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    int Port() const { return m_port; }
    std::string Address() const;  // "http://127.0.0.1:<port>"
    void RequireCredentials(const std::string& userColonPassword);
    std::vector<RecordedRequest> Requests() const;

private:
    void Accept();
    void Serve(int fd);

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::string m_credentials;
    std::vector<RecordedRequest> m_requests;
    std::vector<int> m_connections;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

// Basic credentials as they travel: base64 of "user:password".
std::string Base64(const std::string& text);

}  // namespace service_test
