/*
 * Talks to the service over a Unix socket that keeps message boundaries, so one send() is one
 * whole request and one recv() one whole reply. The constructor connects, either directly or
 * through a forked child that has taken on another account and passes its socket back. Request()
 * and Reply() build the bytes to send and to compare with, and AskService() runs the exchange once
 * from connecting to reply.
 */
#include "tests/updatesvc/support/ServiceClient.h"

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "updatesvc/server/Protocol.h"

namespace updsvc::test {
namespace {

int Connect(const sockaddr_un& address) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connects from a child running as `uid` and receives the connected socket back.
int ConnectAs(const sockaddr_un& address, uid_t uid) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(pair[0]);
        // Groups go first, then the group id, then the user id: once the user id is dropped, the
        // process may no longer change the others. The uid's number serves as the group id too.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(1);
        // The kernel records the peer's credentials at connect(), so the socket still stands for
        // this account after the parent has received it.
        int fd = Connect(address);
        if (fd < 0) ::_exit(2);
        char byte = 'C';
        struct iovec part = {&byte, 1};
        alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        struct msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        struct cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        // CMSG_LEN leaves out the padding after the data that CMSG_SPACE counts: with a 16-byte
        // header, 20 against 24 bytes for one int.
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
        ::_exit(::sendmsg(pair[1], &message, 0) == 1 ? 0 : 3);
    }
    ::close(pair[1]);
    char byte = 0;
    struct iovec part = {&byte, 1};
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    struct msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    int fd = -1;
    // Close-on-exec does not travel with a passed descriptor, so it is asked for again here;
    // otherwise programs started later would inherit the connection.
    if (::recvmsg(pair[0], &message, MSG_CMSG_CLOEXEC) == 1) {
        struct cmsghdr* header = CMSG_FIRSTHDR(&message);
        if (header && header->cmsg_type == SCM_RIGHTS) std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    }
    ::close(pair[0]);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    return fd;
}

}  // namespace

ServiceClient::ServiceClient(const std::string& socketPath, std::optional<uid_t> as) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with its ending NUL, so one of exactly sizeof sun_path characters is
    // already too long. Returning here leaves the client unconnected.
    if (socketPath.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    m_fd.Reset(as ? ConnectAs(address, *as) : Connect(address));
}

bool ServiceClient::Send(const std::string& message) {
    return ::send(m_fd.Get(), message.data(), message.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(message.size());
}

ServiceClient::Outcome ServiceClient::Receive(std::string& reply, std::chrono::milliseconds timeout) {
    reply.clear();
    struct pollfd fd = {m_fd.Get(), POLLIN, 0};
    // A closed connection also wakes poll(); recv() then gives 0 or an error, which tells it apart
    // from silence until the timeout.
    if (::poll(&fd, 1, static_cast<int>(timeout.count())) != 1) return Outcome::TimedOut;
    char buffer[64];
    ssize_t n = ::recv(m_fd.Get(), buffer, sizeof buffer, 0);
    if (n <= 0) return Outcome::ClosedWithoutReply;
    reply.assign(buffer, static_cast<std::size_t>(n));
    return Outcome::Reply;
}

std::string ServiceClient::Request(const std::string& path, const std::string& commandLine,
                                   const std::string& session) {
    std::string bytes = path;
    // Each field ends in a NUL, the last one too: "/a", "b" and an empty session give the 6 bytes
    // / a NUL b NUL NUL. The NUL is added as a char because a "\0" literal would append nothing.
    bytes += '\0';
    bytes += commandLine;
    bytes += '\0';
    bytes += session;
    bytes += '\0';
    return bytes;
}

std::string ServiceClient::Reply(std::uint32_t status, std::uint32_t detail) {
    const auto reply = FormatReply(status, detail);
    return std::string(reply.data(), reply.size());
}

std::optional<std::string> AskService(const std::string& socketPath, const std::string& request,
                                      std::optional<uid_t> as) {
    ServiceClient client(socketPath, as);
    // Failing to connect, to send or to get a reply in time all end in nullopt; a test that must
    // tell them apart uses ServiceClient itself.
    if (!client.IsConnected() || !client.Send(request)) return std::nullopt;
    std::string reply;
    if (client.Receive(reply) != ServiceClient::Outcome::Reply) return std::nullopt;
    return reply;
}

}  // namespace updsvc::test
