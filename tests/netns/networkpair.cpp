/*
 * Builds two network namespaces joined by a veth pair, each end named eth0 with its own address
 * and a default route, and lets test code run inside either one. The namespaces are held only as
 * open descriptors; runOn starts a fresh thread, moves it in with ThreadInside, runs the work and
 * rethrows any exception on the caller's thread. Setup runs iproute2's ip, and missing privileges
 * or a missing ip tool are reported as Unavailable, so tests can tell them from a failure.
 */
#include "tests/netns/networkpair.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, passed to the spawned ip so it runs with the caller's variables.
extern char** environ;

namespace netns {

namespace {

// Names the calling thread's own network namespace, not the process's, since threads here change
// namespace one at a time.
constexpr const char* kOwnNamespace = "/proc/thread-self/ns/net";


/// A new network namespace, held only by the descriptor returned. The thread that makes it ends
/// right after, so no thread of the caller's ever leaves its own namespace.
int newNamespace()
{
    // Both are written by the maker thread and read only after join.
    int made = -1;
    int failure = 0;
    std::thread maker([&] {
        // unshare with CLONE_NEWNET moves only this thread, which is why it runs on a throwaway
        // thread.
        if (unshare(CLONE_NEWNET) != 0) {
            failure = errno;
            return;
        }
        // The open descriptor is what keeps the namespace alive after the thread ends.
        made = open(kOwnNamespace, O_RDONLY | O_CLOEXEC);
        if (made < 0)
            failure = errno;
    });
    maker.join();
    if (made < 0)
        throw Unavailable(std::string("network namespaces cannot be made here (unshare: ") + std::strerror(failure)
            + "); they need root or the capability CAP_SYS_ADMIN");
    return made;
}

/// Runs `ip ARGUMENTS` in the calling thread's namespace; throws Unavailable with what it said.
void ip(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{"ip"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    std::string command;
    for (std::string& word : words) {
        // argv points into words, which must outlive the spawn below.
        argv.push_back(word.data());
        // The joined command is used only in the error message.
        command += (command.empty() ? "" : " ") + word;
    }
    argv.push_back(nullptr);

    // One pipe takes both stdout and stderr so the error holds whatever ip printed; O_CLOEXEC
    // closes the original ends in the child after the dup2 copies are made.
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    pid_t child = 0;
    // The child starts in the spawning thread's network namespace, which is how ip acts inside the
    // namespace runOn chose.
    const int spawned = posix_spawnp(&child, "ip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close here, or the read loop below would never see end of file.
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        throw Unavailable(std::string("iproute2's ip cannot be run (") + std::strerror(spawned) + "): install the package iproute2");
    }
    std::string said;
    char chunk[512];
    // Reads until end of file; EINTR retries, any other error stops reading.
    for (ssize_t n; (n = read(output[0], chunk, sizeof chunk)) != 0;) {
        if (n > 0)
            said.append(chunk, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(output[0]);
    int status = 0;
    // Retries the wait while a signal interrupts it, so the child's status is always collected.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal or a nonzero exit throws with the command and its output.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Unavailable("'" + command + "' failed: " + said);
}

/// Loopback up, the link's end `eth0` at `address` and up, and the default route on the link.
void configureHost(const char* address)
{
    ip({"link", "set", "lo", "up"});
    ip({"address", "add", std::string(address) + "/24", "dev", "eth0"});
    ip({"link", "set", "eth0", "up"});
    // Every destination goes out through eth0, so any address is routed over the link.
    ip({"route", "add", "default", "dev", "eth0"});
}

} // namespace

NetworkPair::NetworkPair()
    : local_(newNamespace())
{
    try {
        // Made inside the try so a failure here still closes local_.
        peer_ = newNamespace();
        // Made on Local, its other end goes straight to Peer: the link never shows in the
        // namespace the test started in.
        runOn(Host::Local, [this] {
            // The peer end is sent into the namespace given as the path /proc/PID/fd/N of this
            // process's peer_ descriptor; both ends can be called eth0 because they end up in
            // different namespaces.
            ip({"link", "add", "eth0", "mtu", "1500", "type", "veth", "peer", "name", "eth0", "mtu", "1500", "netns",
                "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(peer_)});
            configureHost(kLocalAddress);
        });
        runOn(Host::Peer, [] { configureHost(kPeerAddress); });
    } catch (...) {
        // The constructor never completes here, so the destructor will not run; the descriptors
        // are closed by hand before rethrowing.
        close(local_);
        if (peer_ >= 0)
            close(peer_);
        throw;
    }
}

NetworkPair::~NetworkPair()
{
    close(local_);
    close(peer_);
}

int NetworkPair::descriptor(Host host) const
{
    return host == Host::Local ? local_ : peer_;
}

void NetworkPair::runOn(Host host, const std::function<void()>& work) const
{
    std::exception_ptr failure;
    // A fresh thread each time, so the caller's thread never changes namespace.
    std::thread worker([&] {
        try {
            // Scoped inside the try, so the thread's namespace is restored while unwinding, before
            // the exception is captured.
            const ThreadInside inside(*this, host);
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker.join();
    // Failures inside the work, ThreadInside's included, surface on the caller's thread.
    if (failure)
        std::rethrow_exception(failure);
}

// Opens the thread's current namespace first so the destructor can return to it.
ThreadInside::ThreadInside(const NetworkPair& pair, Host host)
    : before_(open(kOwnNamespace, O_RDONLY | O_CLOEXEC))
{
    if (before_ < 0)
        throw std::system_error(errno, std::generic_category(), kOwnNamespace);
    if (setns(pair.descriptor(host), CLONE_NEWNET) != 0) {
        // errno is saved because close may change it.
        const int code = errno;
        close(before_);
        throw std::system_error(code, std::generic_category(), "setns");
    }
}

ThreadInside::~ThreadInside()
{
    // Returns the thread to the saved namespace before closing the descriptor that names it.
    setns(before_, CLONE_NEWNET);
    close(before_);
}

} // namespace netns
