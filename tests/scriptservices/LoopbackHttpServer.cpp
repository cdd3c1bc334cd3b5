#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace service_test {

namespace {

// Applies while the end of the headers is being looked for. It is checked before a read, so the
// data may pass it by up to one chunk.
constexpr std::size_t kMaxRequestBytes = 1024 * 1024;

// Gives back a listening socket and sets port to the number the system chose. Throws when a step
// fails, with the socket closed first.
int ListenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is still 0, which makes bind pick a free one, so servers running
    // side by side do not collide. getsockname then tells which one it was.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 256) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Takes only a port, as the peer is always this machine; -1 when nothing accepts there. The caller
// closes the descriptor.
int ConnectToLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits for a connection or the wake pipe; -1 when the server stops.
int AcceptOrStop(int listenFd, int wakeFd) {
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // Looked at before the listening socket, so a stop wins over a connection that is waiting
        // too. The byte is never read, so the pipe stays readable.
        if (fds[1].revents != 0) return -1;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return fd;
        // An interrupted call, or a client that left before it was accepted, is no reason to end
        // the server; other errors end the accept loop.
        if (errno != EINTR && errno != ECONNABORTED) return -1;
    }
}

// The servers' threads (the acceptor's mask passes to the connections' threads it starts) block
// SIGPIPE: a client that goes mid-answer, as one that refuses the certificate does during the
// handshake, makes a TLS write fail with EPIPE instead of ending the test process. Plain writes say
// MSG_NOSIGNAL themselves.
void BlockBrokenPipes() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

// One connection's bytes, plain or through TLS.
class Stream {
public:
    // A null ssl means plain bytes. The stream frees the SSL object but does not own the
    // descriptor, which its user closes.
    Stream(int fd, SSL* ssl) : m_fd(fd), m_ssl(ssl) {}
    ~Stream() {
        if (m_ssl != nullptr) SSL_free(m_ssl);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    bool Handshake() { return m_ssl == nullptr || SSL_accept(m_ssl) == 1; }
    // Both ways give the number of bytes read, or 0 or less when the peer closed or the read
    // failed, so callers test only for n <= 0.
    long Read(char* data, std::size_t size) {
        if (m_ssl != nullptr) return SSL_read(m_ssl, data, static_cast<int>(size));
        for (;;) {
            const ssize_t n = ::recv(m_fd, data, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }
    bool Write(std::string_view bytes) {
        // A send may take only part of the bytes; the rest goes round again until none is left.
        while (!bytes.empty()) {
            long n;
            if (m_ssl != nullptr) {
                n = SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size()));
            } else {
                n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
            }
            // Zero counts as failure too, as a write without progress would otherwise loop
            // forever.
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    int m_fd;
    SSL* m_ssl;
};

std::string Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

// Reads one request (headers, then a body of Content-Length bytes); false when the peer went.
bool ReadRequest(Stream& stream, RecordedRequest& request) {
    std::string data;
    char chunk[16384];
    std::size_t end;
    // The search covers the whole data after each read because the blank line may arrive split
    // over two chunks.
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > kMaxRequestBytes) return false;
        const long n = stream.Read(chunk, sizeof chunk);
        if (n <= 0) return false;
        data.append(chunk, static_cast<std::size_t>(n));
    }
    request.raw = data.substr(0, end + 4);
    // A read may run past the headers, so what follows the blank line is already the start of the
    // body.
    std::string rest = data.substr(end + 4);
    std::size_t lineEnd = request.raw.find("\r\n");
    const std::string requestLine = request.raw.substr(0, lineEnd);
    const std::size_t space1 = requestLine.find(' ');
    const std::size_t space2 = requestLine.find(' ', space1 + 1);
    request.method = requestLine.substr(0, space1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4:
    // "/a".
    request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    std::size_t pos = lineEnd + 2;
    // end is where the last header line's own line break starts. With "GET /a HTTP/1.1" and "Host:
    // b", pos starts at 17, the break is found at 24 = end, and pos becomes 26, which ends the
    // loop.
    while (pos < end) {
        const std::size_t next = request.raw.find("\r\n", pos);
        const std::string line = request.raw.substr(pos, next - pos);
        const std::size_t colon = line.find(':');
        // A line without a colon is left out of the headers but stays in raw.
        if (colon != std::string::npos)
            request.headers.emplace_back(line.substr(0, colon),
                                         Trim(std::string_view(line).substr(colon + 1)));
        pos = next + 2;
    }
    // Without the header the text is empty and strtoul gives 0, so the request has no body and
    // nothing more is read.
    const std::size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    while (rest.size() < length) {
        const long n = stream.Read(chunk, sizeof chunk);
        if (n <= 0) return false;
        rest.append(chunk, static_cast<std::size_t>(n));
    }
    // Bytes beyond the announced length are dropped, as a connection serves one request only.
    request.body = rest.substr(0, length);
    return true;
}

bool HasCredentials(const RecordedRequest& request, const char* header, const std::string& credentials) {
    // The whole value must match: for "a:b" it is "Basic YTpi". A missing header reads as empty
    // and so never matches.
    return request.Header(header) == "Basic " + Base64(credentials);
}

}  // namespace

// Ignores case, as HTTP header names do, and gives the first match. An absent header and an empty
// one both give ""; HasHeader tells them apart.
std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (::strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    return std::string();
}

bool RecordedRequest::HasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return ::strcasecmp(h.first.c_str(), name.c_str()) == 0; });
}

std::string Base64(const std::string& text) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for texts shorter than two bytes.
    for (; i + 2 < text.size(); i += 3) {
        // Without the casts a byte from 0x80 up could be negative as a char and spill ones over
        // its neighbours' bits.
        const unsigned v = (static_cast<unsigned char>(text[i]) << 16) |
                           (static_cast<unsigned char>(text[i + 1]) << 8) |
                           static_cast<unsigned char>(text[i + 2]);
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
    }
    if (i + 1 == text.size()) {
        // One byte is left: "M" (0x4D) gives the digits 19 and 16, so "TQ==".
        const unsigned v = static_cast<unsigned char>(text[i]) << 16;
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == text.size()) {
        const unsigned v =
            (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8);
        // Two bytes are left: "Ma" gives v = 0x4D6100 and the digits 19, 22 and 4, so "TWE=".
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], '='};
    }
    return out;
}

// A self-signed certificate for 127.0.0.1 (as its name and its address) and its key, made when the
// server starts.
struct LoopbackHttpServer::Tls {
    SSL_CTX* context = nullptr;
    std::string certificatePem;
    Tls() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        if (key == nullptr || certificate == nullptr) throw std::runtime_error("no key");
        // The field counts from zero, so 2 means version 3, the one that has extensions.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from a minute ago, which allows for a small clock difference, until an hour from
        // now.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, which makes the certificate self-signed; a client
        // has to be given CertificatePem() to accept it.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX extensions;
        X509V3_set_ctx_nodb(&extensions);
        X509V3_set_ctx(&extensions, certificate, certificate, nullptr, nullptr, 0);
        X509_EXTENSION* address =
            X509V3_EXT_conf_nid(nullptr, &extensions, NID_subject_alt_name, "IP:127.0.0.1");
        const bool named = address != nullptr && X509_add_ext(certificate, address, -1) == 1;
        // X509_add_ext stored a copy, so this one is freed whether or not it was added.
        X509_EXTENSION_free(address);
        // The signature covers the fields and extensions, so it comes after the last of them is
        // set.
        X509_sign(certificate, key, EVP_sha256());
        BIO* pem = BIO_new(BIO_s_mem());
        // If the address could not be added, certificatePem stays empty and the check at the end
        // throws.
        if (named && pem != nullptr && PEM_write_bio_X509(pem, certificate) == 1) {
            char* data = nullptr;
            const long size = BIO_get_mem_data(pem, &data);
            // data points into the BIO's own memory, so the text is copied before BIO_free.
            certificatePem.assign(data, static_cast<std::size_t>(size));
        }
        BIO_free(pem);
        context = SSL_CTX_new(TLS_server_method());
        const bool ok = context != nullptr && SSL_CTX_use_certificate(context, certificate) == 1 &&
                        SSL_CTX_use_PrivateKey(context, key) == 1;
        // The context holds its own references to the certificate and the key, so these can go.
        X509_free(certificate);
        EVP_PKEY_free(key);
        if (!ok || certificatePem.empty()) throw std::runtime_error("no TLS context");
    }
    ~Tls() { SSL_CTX_free(context); }
};

// The thread starts last because it uses the listening socket, the pipe and, through Serve, the
// TLS context. The socket listens before the constructor returns, so a client may connect right
// away.
LoopbackHttpServer::LoopbackHttpServer(Mode mode) {
    if (mode == Mode::kTls) m_tls = std::make_unique<Tls>();
    m_listen = ListenOnLoopback(m_port);
    if (::pipe2(m_wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    m_acceptor = std::thread(&LoopbackHttpServer::Accept, this);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    m_stopping = true;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], "x", 1);
    // Once the acceptor is gone no connection or thread is added, which lets m_threads be walked
    // below without the lock.
    m_acceptor.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Ends reads and writes that block in the connection threads. The descriptors are not
        // closed here, as each Serve closes its own.
        for (int fd : m_connections) ::shutdown(fd, SHUT_RDWR);
        // Wakes the threads held at a gate, a delay, a drip or a silent answer; they then see
        // m_stopping.
        m_changed.notify_all();
    }
    // Joined without the mutex held, since each Serve needs it to finish.
    for (std::thread& t : m_threads) t.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// Empty for a plain server.
std::string LoopbackHttpServer::CertificatePem() const {
    return m_tls ? m_tls->certificatePem : std::string();
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackHttpServer::Route(const std::string& path, ScriptedResponse response) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces an earlier answer for the path. Serve works on a copy, so a request already being
    // answered keeps the one it found.
    m_routes[path] = std::move(response);
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy made under the lock, so the test can read it while further requests arrive.
    return m_requests;
}

std::size_t LoopbackHttpServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

// Lets a test wait until a request is held at the gate before it calls Release.
int LoopbackHttpServer::WaitingAt(const std::string& gate) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_waiting.find(gate);
    return found == m_waiting.end() ? 0 : found->second;
}

void LoopbackHttpServer::Release(const std::string& gate) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The mark stays set, so later requests at this gate pass without waiting.
    m_released[gate] = true;
    m_changed.notify_all();
}

void LoopbackHttpServer::Accept() {
    BlockBrokenPipes();
    for (;;) {
        const int fd = AcceptOrStop(m_listen, m_wake[0]);
        if (fd < 0) return;
        // Held over both additions: a Serve that ends at once needs the same lock to remove its
        // descriptor, so it cannot do so before the descriptor is listed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.push_back(fd);
        m_threads.emplace_back(&LoopbackHttpServer::Serve, this, fd);
    }
}

void LoopbackHttpServer::Serve(int fd) {
    const int now = ++m_active;
    // Raises the recorded maximum to now. A failed exchange reloads most, so if now is 3 and
    // another thread has just stored 4, the loop ends and 4 stays.
    for (int most = m_mostActive.load(); now > most && !m_mostActive.compare_exchange_weak(most, now);) {}
    SSL* ssl = nullptr;
    if (m_tls) {
        ssl = SSL_new(m_tls->context);
        SSL_set_fd(ssl, fd);
    }
    {
        // This block ends before the descriptor is closed, so the SSL object is freed while its
        // socket still exists.
        Stream stream(fd, ssl);
        RecordedRequest request;
        if (stream.Handshake() && ReadRequest(stream, request)) {
            ScriptedResponse response;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Recorded before the answer is chosen, so requests that end in 404 or 401, or
                // that wait at a gate, show up in Requests() too.
                m_requests.push_back(request);
                // Routes match without the query: "/a?x=1" looks up "/a". Without a "?" find gives
                // npos and the whole target is used.
                const std::string path = request.target.substr(0, request.target.find('?'));
                auto found = m_routes.find(path);
                if (found != m_routes.end()) {
                    response = found->second;
                } else {
                    response.status = 404;
                    response.reason = "Not Found";
                    response.body = "not found";
                }
                if (!response.credentials.empty() &&
                    !HasCredentials(request, "Authorization", response.credentials)) {
                    // Starts from a fresh response so that the route's own gate, delay and body do
                    // not carry over to the refusal.
                    response = ScriptedResponse{};
                    response.status = 401;
                    response.reason = "Unauthorized";
                    response.headers = {"WWW-Authenticate: Basic realm=\"test realm\""};
                    response.body = "who are you?";
                }
                if (!response.gate.empty()) {
                    ++m_waiting[response.gate];
                    // The wait gives up the mutex, so other connections and Release go on
                    // meanwhile. The count around it is what WaitingAt reports.
                    m_changed.wait(lock, [&] { return m_released[response.gate] || m_stopping.load(); });
                    --m_waiting[response.gate];
                }
                // A silent route holds the connection open until the server stops, and the check
                // of m_stopping below then keeps it from answering.
                if (response.silent) m_changed.wait(lock, [&] { return m_stopping.load(); });
            }
            if (response.delay.count() > 0) {
                std::unique_lock<std::mutex> lock(m_mutex);
                // A timed wait instead of a sleep, so the destructor can cut a long delay short.
                m_changed.wait_for(lock, response.delay, [&] { return m_stopping.load(); });
            }
            if (!m_stopping) {
                // Raw bytes go out exactly as given, in place of the status line, headers and
                // body; this is how a test sends a malformed answer.
                if (!response.raw.empty()) {
                    stream.Write(response.raw);
                } else {
                    std::string head =
                        "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
                    for (const std::string& line : response.headers) head += line + "\r\n";
                    // Without this header only the closing of the connection tells the client
                    // where the body ends.
                    if (response.contentLength)
                        head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
                    head += "Connection: close\r\n\r\n";
                    if (response.drip.count() == 0) {
                        stream.Write(head + response.body);
                    } else if (stream.Write(head)) {
                        for (char c : response.body) {
                            std::unique_lock<std::mutex> lock(m_mutex);
                            // True only when the server stops; running out the time is the normal
                            // case. The pause comes before each byte, so 5 bytes at a drip of 10
                            // ms take at least 50 ms.
                            if (m_changed.wait_for(lock, response.drip, [&] { return m_stopping.load(); }))
                                break;
                            // Writing may block on a slow client, which must not keep the mutex
                            // from the other threads.
                            lock.unlock();
                            if (!stream.Write(std::string_view(&c, 1))) break;
                        }
                    }
                }
            }
        }
        // Sends the TLS closing message, by which a client tells a finished answer from one cut
        // off.
        if (ssl != nullptr) SSL_shutdown(ssl);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Removed and closed under one lock, so the destructor never shuts down a number that the
        // system has already given to another socket.
        std::erase(m_connections, fd);
        ::close(fd);
    }
    --m_active;
}

LoopbackProxy::LoopbackProxy() {
    m_listen = ListenOnLoopback(m_port);
    if (::pipe2(m_wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    m_acceptor = std::thread(&LoopbackProxy::Accept, this);
}

// Follows the HTTP server's order but wakes no waiters, as the proxy's threads wait on no
// condition.
LoopbackProxy::~LoopbackProxy() {
    m_stopping = true;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], "x", 1);
    m_acceptor.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : m_connections) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : m_threads) t.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

std::string LoopbackProxy::Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }

void LoopbackProxy::RequireCredentials(const std::string& userColonPassword) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty text turns the check off. Each connection copies the value once its request is
    // read, so a change applies to later requests.
    m_credentials = userColonPassword;
}

std::vector<RecordedRequest> LoopbackProxy::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void LoopbackProxy::Accept() {
    BlockBrokenPipes();
    for (;;) {
        const int fd = AcceptOrStop(m_listen, m_wake[0]);
        if (fd < 0) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.push_back(fd);
        m_threads.emplace_back(&LoopbackProxy::Serve, this, fd);
    }
}

// Answers one request: 407 without the wanted credentials, 400 for a target that is not an
// absolute http address, 502 when the upstream port refuses, else whatever the upstream sends.
void LoopbackProxy::Serve(int fd) {
    Stream client(fd, nullptr);
    RecordedRequest request;
    if (ReadRequest(client, request)) {
        std::string credentials;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
            // Copied so that the mutex is free while the answer is relayed, which may take long.
            credentials = m_credentials;
        }
        constexpr std::string_view kScheme = "http://";
        if (!credentials.empty() && !HasCredentials(request, "Proxy-Authorization", credentials)) {
            client.Write(
                "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy "
                "realm\"\r\n"
                "Content-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (request.target.starts_with(kScheme)) {
            const std::string rest = request.target.substr(kScheme.size());
            const std::size_t slash = rest.find('/');
            const std::string authority = rest.substr(0, slash);
            const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
            const std::size_t colon = authority.rfind(':');
            const int port = colon == std::string::npos ? 80 : std::atoi(authority.c_str() + colon + 1);
            // The host name is ignored and only the port counts, so a test may use a made-up host
            // and still reach its own server.
            const int upstream = ConnectToLoopback(port);
            if (upstream < 0) {
                client.Write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            } else {
                std::string forwarded = request.method + " " + path + " HTTP/1.1\r\n";
                for (const auto& [name, value] : request.headers) {
                    // These headers concern only the client and the proxy, so the upstream never
                    // sees the proxy's credentials.
                    if (::strncasecmp(name.c_str(), "Proxy-", 6) == 0 ||
                        ::strcasecmp(name.c_str(), "Connection") == 0)
                        continue;
                    forwarded += name + ": " + value + "\r\n";
                }
                // Asking the upstream to close gives the relay loop below its end, as it does not
                // parse the answer's length.
                forwarded += "Connection: close\r\n\r\n" + request.body;
                Stream server(upstream, nullptr);
                if (server.Write(forwarded)) {
                    char chunk[16384];
                    // Passes the answer on chunk by chunk, unchanged, until the upstream closes or
                    // the client is gone.
                    for (long n; (n = server.Read(chunk, sizeof chunk)) > 0;) {
                        if (!client.Write(std::string_view(chunk, static_cast<std::size_t>(n)))) break;
                    }
                }
                ::close(upstream);
            }
        } else {
            client.Write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase(m_connections, fd);
    ::close(fd);
}

}  // namespace service_test
