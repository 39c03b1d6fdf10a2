#pragma once
// A TCP relay on 127.0.0.1 in front of a local server, as a network path
// that someone in the middle controls without breaking TLS: what the client
// sends goes on at once; what the server sends reaches the client one byte
// every msPerByte milliseconds (0: as it comes), handshake included, once a
// connection is fullSpeedMs old (so the trickle can start after the
// handshake, or after the response headers).
// It connects only to 127.0.0.1, serves at most kMaxConnections connections,
// stops by itself after kLifetimeMs and at once when destroyed, closing every
// connection it holds.
#include <atomic>
#include <cstdint>
#include <thread>

class TrickleRelay {
public:
    static constexpr int kMaxConnections = 4;
    static constexpr unsigned kLifetimeMs = 8000;

    TrickleRelay(unsigned short targetPort, int msPerByte, int fullSpeedMs = 0);
    ~TrickleRelay();
    TrickleRelay(const TrickleRelay&) = delete;
    TrickleRelay& operator=(const TrickleRelay&) = delete;

    // Where clients connect; 0 when the relay could not listen.
    unsigned short port() const { return port_; }

private:
    void run();

    unsigned short targetPort_;
    int msPerByte_;
    int fullSpeedMs_;
    uintptr_t listener_;  // a SOCKET
    unsigned short port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
