/*
 * Wraps a PosixSocketApi and, for a handful of calls, checks switches set by the test under one
 * mutex before passing the call on. The lock is released before the real call, so a blocking
 * accept() never holds it and switches can still be set meanwhile. Injected failures store their
 * code through PosixSocketApiTestAccess::setLastError, so lastError(), which asks the real
 * library, reports them like real ones. One-shot switches clear themselves when used; the others
 * stay on until they are switched off or reset() is called.
 */
#include "tests/support/faultysocketapi.h"

#include "tests/support/posixsocketapitestaccess.h"

#include <utility>

void FaultySocketApi::failStartup(int code)
{
    std::lock_guard lock(mutex_);
    startupCode_ = code;
}

void FaultySocketApi::failGethostname(int error)
{
    std::lock_guard lock(mutex_);
    gethostnameError_ = error;
}

void FaultySocketApi::failLookup(bool fail)
{
    std::lock_guard lock(mutex_);
    lookupFails_ = fail;
}

void FaultySocketApi::setHostName(std::string name)
{
    std::lock_guard lock(mutex_);
    hostName_ = std::move(name);
}

void FaultySocketApi::setHostAddresses(std::vector<std::uint32_t> addresses)
{
    std::lock_guard lock(mutex_);
    hostAddresses_ = std::move(addresses);
}

void FaultySocketApi::failNextSocket(int error)
{
    std::lock_guard lock(mutex_);
    nextSocketError_ = error;
}

void FaultySocketApi::failAccepts(int error, int count)
{
    std::lock_guard lock(mutex_);
    acceptError_ = error;
    acceptFailuresLeft_ = count;
}

void FaultySocketApi::failNextClose(int error)
{
    std::lock_guard lock(mutex_);
    nextCloseError_ = error;
}

void FaultySocketApi::failCloses(int error)
{
    std::lock_guard lock(mutex_);
    closeError_ = error;
}

void FaultySocketApi::reset()
{
    std::lock_guard lock(mutex_);
    startupCode_ = 0;
    gethostnameError_ = 0;
    lookupFails_ = false;
    hostName_.reset();
    // The injected-failure tallies are not cleared, so counts read after reset() still include
    // earlier failures.
    hostAddresses_.reset();
    nextSocketError_ = 0;
    acceptError_ = 0;
    acceptFailuresLeft_ = 0;
    nextCloseError_ = 0;
    closeError_ = 0;
}

int FaultySocketApi::injectedCloseFailures() const
{
    std::lock_guard lock(mutex_);
    return injectedCloseFailures_;
}

int FaultySocketApi::injectedAcceptFailures() const
{
    std::lock_guard lock(mutex_);
    return injectedAcceptFailures_;
}

std::optional<int> FaultySocketApi::descriptor(net::SOCKET s) const
{
    return net::PosixSocketApiTestAccess::descriptor(real_, s);
}

int FaultySocketApi::startup(std::uint16_t requestedVersion)
{
    {
        std::lock_guard lock(mutex_);
        // A set code is returned as the result itself, and no last error is stored for it.
        if (startupCode_ != 0)
            return startupCode_;
    }
    return real_.startup(requestedVersion);
}

int FaultySocketApi::gethostname(std::string& name)
{
    {
        std::lock_guard lock(mutex_);
        // The error switch wins over a fake host name.
        if (gethostnameError_ != 0) {
            net::PosixSocketApiTestAccess::setLastError(gethostnameError_);
            return net::SOCKET_ERROR;
        }
        if (hostName_) {
            name = *hostName_;
            return 0;
        }
    }
    return real_.gethostname(name);
}

std::optional<std::vector<std::uint32_t>> FaultySocketApi::gethostbyname(const std::string& name)
{
    {
        std::lock_guard lock(mutex_);
        // A failing lookup wins over fake addresses, which are returned for any name.
        if (lookupFails_)
            return std::nullopt;
        if (hostAddresses_)
            return hostAddresses_;
    }
    return real_.gethostbyname(name);
}

net::SOCKET FaultySocketApi::socket(int family, int type, int protocol)
{
    {
        std::lock_guard lock(mutex_);
        // std::exchange clears the switch, so only one socket() call fails.
        if (const int error = std::exchange(nextSocketError_, 0)) {
            net::PosixSocketApiTestAccess::setLastError(error);
            return net::INVALID_SOCKET;
        }
    }
    return real_.socket(family, type, protocol);
}

int FaultySocketApi::bind(net::SOCKET s, const net::SocketAddress& address)
{
    // Calls without a switch go straight to the real library.
    return real_.bind(s, address);
}

int FaultySocketApi::connect(net::SOCKET s, const net::SocketAddress& address)
{
    return real_.connect(s, address);
}

int FaultySocketApi::listen(net::SOCKET s, int backlog)
{
    return real_.listen(s, backlog);
}

net::SOCKET FaultySocketApi::accept(net::SOCKET s, net::SocketAddress* peer)
{
    {
        std::lock_guard lock(mutex_);
        // A negative count is never decremented, so every call fails. For example, failAccepts(e,
        // 2) fails two calls while the count goes 2, 1, 0, and the third call reaches the real
        // accept().
        if (acceptError_ != 0 && acceptFailuresLeft_ != 0) {
            if (acceptFailuresLeft_ > 0)
                --acceptFailuresLeft_;
            ++injectedAcceptFailures_;
            net::PosixSocketApiTestAccess::setLastError(acceptError_);
            return net::INVALID_SOCKET;
        }
    }
    return real_.accept(s, peer);
}

int FaultySocketApi::recv(net::SOCKET s, char* buffer, int length, int flags)
{
    return real_.recv(s, buffer, length, flags);
}

int FaultySocketApi::recvfrom(net::SOCKET s, char* buffer, int length, int flags,
                              net::SocketAddress* from)
{
    return real_.recvfrom(s, buffer, length, flags, from);
}

int FaultySocketApi::send(net::SOCKET s, const char* buffer, int length, int flags)
{
    return real_.send(s, buffer, length, flags);
}

int FaultySocketApi::sendto(net::SOCKET s, const char* buffer, int length, int flags,
                            const net::SocketAddress& to)
{
    return real_.sendto(s, buffer, length, flags, to);
}

int FaultySocketApi::setBroadcast(net::SOCKET s, int value)
{
    return real_.setBroadcast(s, value);
}

int FaultySocketApi::holdSends(net::SOCKET s, bool held)
{
    return real_.holdSends(s, held);
}

int FaultySocketApi::closesocket(net::SOCKET s)
{
    {
        std::lock_guard lock(mutex_);
        // The one-shot error is cleared on every call and wins over the standing closeError_. An
        // injected failure never reaches the real close, so the handle stays open.
        int error = nextCloseError_;
        nextCloseError_ = 0;
        if (error == 0)
            error = closeError_;
        if (error != 0) {
            ++injectedCloseFailures_;
            net::PosixSocketApiTestAccess::setLastError(error);
            return net::SOCKET_ERROR;
        }
    }
    return real_.closesocket(s);
}

int FaultySocketApi::lastError()
{
    return real_.lastError();
}
