/*
 * Replaces Winsock's socket, ioctlsocket, connect, select, recv, closesocket and error calls with
 * versions that drive simulated RFCOMM peers on the bus's virtual clock. Each socket keeps a copy
 * of its peer's behaviour taken at connect time and moves from Fresh to Connecting, then to
 * Connected or Failed. As virtual time passes it gathers the peer's chunks and flood into an
 * inbox. select is where time moves: it works out when the socket becomes ready, advances the
 * clock to that time or through the whole time-out, and settles the socket; recv then drains the
 * inbox. The live SimRfcommPeers is reached through a file-level pointer.
 */
#include "tests/sim/rfcomm_peers.h"

#include "tests/sim/sim_internal.h"

#include <algorithm>
#include <map>

namespace {

// Set by the SimRfcommPeers constructor and cleared by its destructor; while it is null, every
// connect fails as unreachable.
SimRfcommPeers* current = nullptr;
int lastError = 0;  // the seam's WSAGetLastError; the scan is single-threaded

struct SimSocket {
    enum class State { Fresh, Connecting, Connected, Failed };
    State state = State::Fresh;
    bool nonBlocking = false;
    SimRfcommService behaviour;  // a copy: the peer as it was at connect time
    uint64_t settlesAt = 0;      // Connecting: when the connect is accepted or refused
    uint64_t openedAt = 0;       // Connected: when the connection opened
    size_t nextChunk = 0;
    uint64_t nextFloodAt = 0;
    Bytes inbox;
};
std::map<SOCKET, SimSocket> sockets;
// Handles count up from here and are never reused, not even across SimRfcommPeers instances.
SOCKET nextSocket = 0x5000;

constexpr uint64_t kNever = ~uint64_t{0};

bool accepts(const SimRfcommService& s) { return s.kind != SimRfcommService::Kind::Refuses; }

uint64_t now() { return sim_internal::bus().now(); }

// Settles a pending connect whose time has come.
void settle(SimSocket& s) {
    // Called from arrive, so a connect settles only when select or recv looks at the socket after
    // settlesAt.
    if (s.state != SimSocket::State::Connecting || s.settlesAt > now()) return;
    s.state = accepts(s.behaviour) ? SimSocket::State::Connected : SimSocket::State::Failed;
    // openedAt is the settle time, not the time of the call, so chunk times stay exact however
    // late the socket is looked at.
    s.openedAt = s.settlesAt;
    if (s.behaviour.kind == SimRfcommService::Kind::Talks && !s.behaviour.flood.empty()) {
        const uint64_t last = s.behaviour.chunks.empty() ? 0 : s.behaviour.chunks.back().atMs;
        // The flood starts one period after the last chunk: opened at 1040 with the last chunk at
        // 150 and a period of 10, the first copy is due at 1200.
        s.nextFloodAt = s.openedAt + last + s.behaviour.floodPeriodMs;
    }
}

bool talks(const SimSocket& s) {
    return s.state == SimSocket::State::Connected && s.behaviour.kind == SimRfcommService::Kind::Talks;
}

bool closedByPeer(const SimSocket& s) {
    // The peer counts as closed only once every chunk has been delivered and it has no flood.
    return talks(s) && s.behaviour.closesAfterChunks && s.nextChunk == s.behaviour.chunks.size() &&
           s.behaviour.flood.empty();
}

// Moves what the peer has sent by now into the socket's inbox.
void arrive(SimSocket& s) {
    settle(s);
    if (!talks(s)) return;
    const auto& chunks = s.behaviour.chunks;
    // Delivery stops at the first chunk still in the future, so chunks must be listed in time
    // order.
    while (s.nextChunk < chunks.size() && s.openedAt + chunks[s.nextChunk].atMs <= now()) {
        s.inbox.insert(s.inbox.end(), chunks[s.nextChunk].bytes.begin(), chunks[s.nextChunk].bytes.end());
        s.nextChunk++;
    }
    if (s.nextChunk == chunks.size() && !s.behaviour.flood.empty()) {
        // Catches up on every missed period: if the clock is 35 ms past nextFloodAt with a period
        // of 10, four copies arrive at once.
        while (s.nextFloodAt <= now()) {
            s.inbox.insert(s.inbox.end(), s.behaviour.flood.begin(), s.behaviour.flood.end());
            s.nextFloodAt += s.behaviour.floodPeriodMs;
        }
    }
}

// When the socket next becomes ready for what is asked, kNever when it never does.
uint64_t readyTime(const SimSocket& s, bool forWrite) {
    if (s.state == SimSocket::State::Connecting) {
        // A never-answering peer leaves the connect pending for good, so only a time-out ends the
        // wait.
        if (s.behaviour.kind == SimRfcommService::Kind::NeverAnswers) return kNever;
        return s.settlesAt;  // accepted: writable; refused: the exception set
    }
    // A failed socket is ready at once, so select reports the failure without waiting.
    if (s.state == SimSocket::State::Failed) return now();
    if (forWrite) return s.state == SimSocket::State::Connected ? now() : kNever;
    if (!s.inbox.empty() || closedByPeer(s)) return now();
    if (!talks(s)) return kNever;
    const auto& chunks = s.behaviour.chunks;
    if (s.nextChunk < chunks.size()) return s.openedAt + chunks[s.nextChunk].atMs;
    if (!s.behaviour.flood.empty()) return s.nextFloodAt;
    // Reached once all chunks are in and there is no flood.
    return s.behaviour.closesAfterChunks ? now() : kNever;
}

SimSocket* find(SOCKET socket) {
    auto it = sockets.find(socket);
    return it == sockets.end() ? nullptr : &it->second;
}

int WSAAPI simWSAStartup(WORD, LPWSADATA data) {
    *data = {};
    data->wVersion = data->wHighVersion = MAKEWORD(2, 2);
    return 0;
}

SOCKET WSAAPI simSocket(int af, int type, int protocol) {
    // Fails, as it would without a Bluetooth stack, when the test asks for that or when the call
    // is not for a Bluetooth RFCOMM stream socket.
    if ((current && current->socketFails) || af != AF_BTH || type != SOCK_STREAM || protocol != BTHPROTO_RFCOMM) {
        lastError = WSAEAFNOSUPPORT;
        return INVALID_SOCKET;
    }
    const SOCKET s = nextSocket++;
    sockets[s] = {};
    return s;
}

int WSAAPI simIoctlSocket(SOCKET socket, long command, u_long* argument) {
    SimSocket* s = find(socket);
    // Only FIONBIO is handled; any other command fails as if the handle were not a socket.
    if (!s || command != static_cast<long>(FIONBIO)) {
        lastError = WSAENOTSOCK;
        return SOCKET_ERROR;
    }
    s->nonBlocking = *argument != 0;
    return 0;
}

int WSAAPI simConnect(SOCKET socket, const sockaddr* name, int length) {
    SimSocket* s = find(socket);
    // A socket connects only once: a second connect, or an address shorter than SOCKADDR_BTH,
    // fails with WSAEINVAL.
    if (!s || s->state != SimSocket::State::Fresh || length < static_cast<int>(sizeof(SOCKADDR_BTH))) {
        lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    const auto* peer = reinterpret_cast<const SOCKADDR_BTH*>(name);
    const SimRfcommService* behaviour = current ? current->find(peer->btAddr, peer->serviceClassId) : nullptr;
    // An address with no peer added fails at once and is not recorded in attempts; the socket
    // becomes Failed.
    if (!behaviour) {
        lastError = WSAEHOSTUNREACH;
        s->state = SimSocket::State::Failed;
        return SOCKET_ERROR;
    }
    // The behaviour is copied, so changing the peer afterwards leaves this connection unchanged.
    current->attempts.push_back({peer->btAddr, peer->serviceClassId, now()});
    s->behaviour = *behaviour;
    s->state = SimSocket::State::Connecting;
    s->settlesAt = now() + behaviour->connectMs;
    // A blocking socket is reported as a problem on the bus and the connect fails, though the
    // socket's state is already Connecting.
    if (!s->nonBlocking) {
        sim_internal::bus().problem("a blocking RFCOMM connect would hold the scan");
        lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    // A non-blocking connect always returns SOCKET_ERROR with WSAEWOULDBLOCK; its outcome is
    // learned through select.
    lastError = WSAEWOULDBLOCK;
    return SOCKET_ERROR;
}

int WSAAPI simWSAGetLastError() { return lastError; }

bool holds(const fd_set* set, SOCKET socket) {
    return set && std::find(set->fd_array, set->fd_array + set->fd_count, socket) != set->fd_array + set->fd_count;
}

void clear(fd_set* set) {
    if (set) set->fd_count = 0;
}

int WSAAPI simSelect(int, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const PTIMEVAL timeout) {
    // One socket at a time, as the program asks.
    const fd_set* any = readSet ? readSet : writeSet;
    // Exactly one socket per call is handled, taken from the read set or else the write set; the
    // except set is never used to find it.
    if (!any || any->fd_count != 1 || !find(any->fd_array[0])) {
        lastError = WSAENOTSOCK;
        return SOCKET_ERROR;
    }
    const SOCKET socket = any->fd_array[0];
    SimSocket& s = *find(socket);
    const bool forWrite = holds(writeSet, socket);
    arrive(s);
    // A time-out of 1 s and 250000 µs gives 1250 ms; sub-millisecond parts are dropped, and no
    // time-out gives kNever.
    const uint64_t waitMs = timeout ? uint64_t(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000 : kNever;
    const uint64_t ready = readyTime(s, forWrite);
    if (ready == kNever || ready > now() + waitMs) {
        if (waitMs == kNever) {
            sim_internal::bus().problem("select without a time-out on a socket that never becomes ready");
            return SOCKET_ERROR;
        }
        // A socket not ready within the wait costs the whole time-out, and all sets come back
        // empty, matching a select result of 0.
        sim_internal::bus().advance(waitMs);
        clear(readSet), clear(writeSet), clear(exceptSet);
        return 0;
    }
    // Moves the clock to the ready time, then calls arrive again so the inbox holds what the peer
    // has sent by then.
    sim_internal::bus().advanceTo(std::max(ready, now()));
    arrive(s);
    const bool failed = s.state == SimSocket::State::Failed;
    // A failed connect shows only in the except set; a socket that did not fail keeps its read and
    // write sets as passed and loses the except set.
    if (failed) clear(readSet), clear(writeSet);
    if (!failed) clear(exceptSet);
    return 1;
}

int WSAAPI simRecv(SOCKET socket, char* buffer, int length, int) {
    SimSocket* s = find(socket);
    // recv works only on a connected socket; a pending or failed one gives WSAENOTCONN.
    if (!s || s->state != SimSocket::State::Connected) {
        lastError = WSAENOTCONN;
        return SOCKET_ERROR;
    }
    arrive(*s);
    if (s->inbox.empty()) {
        // Once the peer has closed, an empty inbox returns 0, as Winsock does for a closed
        // connection; otherwise the call reports that it would block.
        if (closedByPeer(*s)) return 0;
        lastError = WSAEWOULDBLOCK;
        return SOCKET_ERROR;
    }
    // A negative length counts as 0, so nothing is copied.
    const size_t n = std::min<size_t>(s->inbox.size(), static_cast<size_t>(std::max(length, 0)));
    std::copy_n(s->inbox.begin(), n, buffer);
    s->inbox.erase(s->inbox.begin(), s->inbox.begin() + n);
    if (current) current->bytesReceived += n;
    return static_cast<int>(n);
}

int WSAAPI simCloseSocket(SOCKET socket) {
    // Closing an unknown or already closed handle fails with WSAENOTSOCK.
    if (!sockets.erase(socket)) {
        lastError = WSAENOTSOCK;
        return SOCKET_ERROR;
    }
    return 0;
}

}  // namespace

namespace sim_internal {

void installSimRfcommPeers(Win32Api& api) {
    // Only these Winsock entries of the table are replaced.
    api.WSAStartup = simWSAStartup;
    api.socket = simSocket;
    api.ioctlsocket = simIoctlSocket;
    api.connect = simConnect;
    api.WSAGetLastError = simWSAGetLastError;
    api.select = simSelect;
    api.recv = simRecv;
    api.closesocket = simCloseSocket;
}

}  // namespace sim_internal

// The newest instance becomes the current one; destroying any instance clears the pointer.
SimRfcommPeers::SimRfcommPeers(SimBus& bus) : bus_(bus) { current = this; }

SimRfcommPeers::~SimRfcommPeers() {
    current = nullptr;
    // Leftover sockets are reported, then dropped, so the next test starts with none.
    if (!sockets.empty()) bus_.problem(std::to_string(sockets.size()) + " RFCOMM socket(s) were never closed");
    sockets.clear();
}

SimRfcommService& SimRfcommPeers::add(uint64_t address, const GUID& service) {
    // entries_ is a deque, so the references handed out here stay valid as more entries are added.
    entries_.push_back({address, service, {}});
    return entries_.back().behaviour;
}

const SimRfcommService* SimRfcommPeers::find(uint64_t address, const GUID& service) const {
    // When two entries share an address and service, the first one added wins.
    for (const Entry& e : entries_)
        if (e.address == address && IsEqualGUID(e.service, service)) return &e.behaviour;
    // A known device refuses services it does not offer.
    static const SimRfcommService refusal;
    for (const Entry& e : entries_)
        if (e.address == address) return &refusal;
    // An unknown address yields null, which makes connect fail at once as unreachable.
    return nullptr;
}

// Counts every socket still open in the file's table, not just those of this instance.
int SimRfcommPeers::openSockets() const { return static_cast<int>(sockets.size()); }
