/*
 * Runs the relay on one worker thread. The constructor opens a listener on a loopback port the
 * system picks and starts run, which polls the listener and every link with select. Client bytes
 * go to the server at once, while server bytes are buffered in each link and handed out in a
 * trickle. The destructor sets stopping_ and joins before closing the listener, so run never uses
 * a closed listener. The links live only inside run and are closed when it ends.
 */
#include "tests/sim/trickle_relay.h"

#include <winsock2.h>

#include <string>
#include <vector>

namespace {

// How often the relay looks at its sockets: fine enough for a byte every
// 10 ms.
constexpr long kPollUs = 2000;

// One relayed connection. A link whose client is INVALID_SOCKET has been closed and is removed at
// the end of the pass. nextByteAt starts at 0, so the first buffered data may go out as soon as it
// arrives.
struct Link {
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
    std::string toClient;  // what the server sent and the client has not had yet
    bool serverClosed = false;
    ULONGLONG openedAt = 0;
    ULONGLONG nextByteAt = 0;

    void close() {
        closesocket(client);
        closesocket(server);
        client = server = INVALID_SOCKET;
    }
};

sockaddr_in loopback(unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Loops because send may take only part of the buffer. An error or a zero return gives false, and
// the caller closes the link.
bool sendAll(SOCKET to, const char* data, int size) {
    while (size > 0) {
        const int sent = send(to, data, size, 0);
        if (sent <= 0) return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// Returns INVALID_SOCKET when socket or connect fails, closing the socket in the second case, so
// the caller needs only one check.
SOCKET connectTo(unsigned short port) {
    SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in address = loopback(port);
    if (server != INVALID_SOCKET &&
        connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR) {
        closesocket(server);
        return INVALID_SOCKET;
    }
    return server;
}

}  // namespace

TrickleRelay::TrickleRelay(unsigned short targetPort, int msPerByte, int fullSpeedMs)
    : targetPort_(targetPort), msPerByte_(msPerByte), fullSpeedMs_(fullSpeedMs), listener_(INVALID_SOCKET) {
    WSADATA data;
    // If Winsock does not start, listener_ stays invalid, no thread starts and port_ stays 0.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    listener_ = listener;
    // Binding to port 0 lets the system pick a free port; getsockname then reads it back into
    // address.
    sockaddr_in address = loopback(0);
    int size = sizeof address;
    // A failure here leaves port_ at 0 and no thread running. listener_ is already set, so the
    // destructor closes it.
    if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&address), size) == SOCKET_ERROR ||
        listen(listener, kMaxConnections) == SOCKET_ERROR ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == SOCKET_ERROR)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

TrickleRelay::~TrickleRelay() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    WSACleanup();
}

void TrickleRelay::run() {
    const SOCKET listener = listener_;
    // The lifetime counts from when the thread starts. After kLifetimeMs the loop ends even with
    // connections open.
    const ULONGLONG end = GetTickCount64() + kLifetimeMs;
    std::vector<Link> links;
    int accepted = 0;
    char buffer[16384];
    while (!stopping_ && GetTickCount64() < end) {
        fd_set readable;
        FD_ZERO(&readable);
        // Once kMaxConnections clients have been accepted, the listener is no longer watched, so
        // later clients are not accepted.
        if (accepted < kMaxConnections) FD_SET(listener, &readable);
        for (const Link& link : links) {
            FD_SET(link.client, &readable);
            if (!link.serverClosed) FD_SET(link.server, &readable);
        }
        // Winsock's select fails when every set is empty, so an empty set sleeps for the poll
        // period of 2 ms instead. This happens once the limit is used up and every link is gone.
        if (readable.fd_count == 0) {
            Sleep(kPollUs / 1000);
            continue;
        }
        // Waits at most 2 ms, so trickled bytes keep to their schedule even when no socket is
        // readable.
        timeval wait{0, kPollUs};
        if (select(0, &readable, nullptr, nullptr, &wait) == SOCKET_ERROR) break;

        if (FD_ISSET(listener, &readable)) {
            Link link;
            link.client = accept(listener, nullptr, nullptr);
            if (link.client != INVALID_SOCKET) {
                ++accepted;
                link.openedAt = GetTickCount64();
                // Each accepted client gets its own server connection. If that connection fails,
                // the client is closed at once, and it still counts toward the limit.
                link.server = connectTo(targetPort_);
                if (link.server != INVALID_SOCKET)
                    links.push_back(link);
                else
                    closesocket(link.client);
            }
        }
        const ULONGLONG now = GetTickCount64();
        for (Link& link : links) {
            if (FD_ISSET(link.client, &readable)) {
                // Client data goes straight to the server. A client close, an error or a failed
                // send ends the whole link and discards anything still buffered for the client.
                const int got = recv(link.client, buffer, sizeof buffer, 0);
                if (got <= 0 || !sendAll(link.server, buffer, got)) {
                    link.close();
                    continue;
                }
            }
            if (!link.serverClosed && FD_ISSET(link.server, &readable)) {
                const int got = recv(link.server, buffer, sizeof buffer, 0);
                // A server close only marks the link, so bytes already buffered still reach the
                // client at the trickle pace.
                if (got <= 0)
                    link.serverClosed = true;
                else
                    link.toClient.append(buffer, got);
            }
            if (!link.toClient.empty() && now >= link.nextByteAt) {
                // Trickling applies only when msPerByte_ is nonzero and the link is at least
                // fullSpeedMs_ old; before that the whole buffer goes at once. With msPerByte_ 10
                // and fullSpeedMs_ 500, data arriving at 600 ms goes out one byte per pass, at
                // least 10 ms apart.
                const bool trickling = msPerByte_ && now >= link.openedAt + fullSpeedMs_;
                const size_t count = trickling ? 1 : link.toClient.size();
                if (!sendAll(link.client, link.toClient.data(), static_cast<int>(count))) {
                    link.close();
                    continue;
                }
                link.toClient.erase(0, count);
                // With msPerByte_ 0, nextByteAt is now, so the next pass may send again.
                link.nextByteAt = now + msPerByte_;
            }
            // A link closes once the server has closed and every buffered byte has reached the
            // client.
            if (link.serverClosed && link.toClient.empty()) link.close();
        }
        // Closed links are erased after the loop over links, because erasing inside the range-for
        // would invalidate it.
        std::erase_if(links, [](const Link& link) { return link.client == INVALID_SOCKET; });
    }
    // Closes every link left when the loop ends, whether by stop request, lifetime or select
    // failure.
    for (Link& link : links) link.close();
}
