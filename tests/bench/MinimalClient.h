// The least a client can do to send framed bytes to a controller on this
// machine over TCP: one connection, then per frame one blocking send and one
// blocking receive of its 'A'. The send benches measure the program against it.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// `ends`: where each frame of `bytes` ends. Without `ackLast` the last
// frame's 'A' is not awaited (the controller gives it later). False when
// the connection or a frame failed.
inline bool sendFramesOverTcp(std::uint16_t port, const std::uint8_t* bytes, const std::vector<std::size_t>& ends,
                              bool ackLast = true)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::size_t at = 0;
    bool ok = true;
    for (std::size_t end : ends) {
        ok = ::send(fd, bytes + at, end - at, MSG_NOSIGNAL) == ssize_t(end - at);
        char a = end == ends.back() && !ackLast ? 'A' : 0;
        while (ok && a != 'A')
            ok = ::recv(fd, &a, 1, 0) == 1;
        if (!ok)
            break;
        at = end;
    }
    ::close(fd);
    return ok;
}

} // namespace bench
