#pragma once

#include "sockets/posixsocketapi.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

/**
 * The real socket library with failures a test can switch on: every call goes to a
 * PosixSocketApi unless a switch says otherwise. The switches may be set from any thread, also
 * while calls are in progress. An injected failure leaves its code for lastError() on the calling
 * thread, as a real one does.
 */
class FaultySocketApi final : public net::SocketApi {
public:
    /// startup() returns `code` (0: works again).
    void failStartup(int code);
    /// gethostname() fails with `error` (0: works again).
    void failGethostname(int error);
    /// gethostbyname() finds nothing (false: works again).
    void failLookup(bool fail = true);
    /// gethostname() gives `name` instead of the real host name.
    void setHostName(std::string name);
    /// gethostbyname() gives `addresses` (network byte order) for any name instead of looking it up.
    void setHostAddresses(std::vector<std::uint32_t> addresses);
    /// The next socket() fails with `error` (0: no longer).
    void failNextSocket(int error);
    /// The next `count` accept() calls fail at once with `error`; a count of -1 fails every one
    /// until failAccepts(0).
    void failAccepts(int error, int count = -1);
    /// The next closesocket() fails with `error` and leaves the handle open (0: no longer).
    void failNextClose(int error);
    /// Every closesocket() fails with `error` and leaves the handle open, until failCloses(0).
    void failCloses(int error);
    /// Switches every failure and fake result off again.
    void reset();

    /// How many closesocket() calls failed by a switch so far.
    int injectedCloseFailures() const;
    /// How many accept() calls failed by a switch so far.
    int injectedAcceptFailures() const;

    /// The descriptor behind an open handle of the real library, or nothing (see
    /// PosixSocketApiTestAccess).
    std::optional<int> descriptor(net::SOCKET s) const;

    int startup(std::uint16_t requestedVersion) override;
    int gethostname(std::string& name) override;
    std::optional<std::vector<std::uint32_t>> gethostbyname(const std::string& name) override;
    net::SOCKET socket(int family, int type, int protocol) override;
    int bind(net::SOCKET s, const net::SocketAddress& address) override;
    int connect(net::SOCKET s, const net::SocketAddress& address) override;
    int listen(net::SOCKET s, int backlog) override;
    net::SOCKET accept(net::SOCKET s, net::SocketAddress* peer) override;
    int recv(net::SOCKET s, char* buffer, int length, int flags) override;
    int recvfrom(net::SOCKET s, char* buffer, int length, int flags, net::SocketAddress* from) override;
    int send(net::SOCKET s, const char* buffer, int length, int flags) override;
    int sendto(net::SOCKET s, const char* buffer, int length, int flags,
               const net::SocketAddress& to) override;
    int setBroadcast(net::SOCKET s, int value) override;
    int holdSends(net::SOCKET s, bool held) override;
    int closesocket(net::SOCKET s) override;
    int lastError() override;

private:
    mutable std::mutex mutex_;
    int startupCode_ = 0;
    int gethostnameError_ = 0;
    bool lookupFails_ = false;
    std::optional<std::string> hostName_;
    std::optional<std::vector<std::uint32_t>> hostAddresses_;
    int nextSocketError_ = 0;
    int acceptError_ = 0;
    int acceptFailuresLeft_ = 0;
    int injectedAcceptFailures_ = 0;
    int nextCloseError_ = 0;
    int closeError_ = 0;
    int injectedCloseFailures_ = 0;

    net::PosixSocketApi real_;
};
