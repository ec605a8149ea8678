/*
 * Measures what the machine alone can receive, with a plain loop on a thread of its own. The
 * constructor opens the socket, sets a short receive time-out and starts the thread. receive
 * counts datagrams until the end marker or the deadline, then records when it stopped and the
 * thread's processor time. join waits for the thread and hands back the totals, which only the
 * thread writes.
 */
#include "bench/barereceiver.h"

#include "bench/payload.h"
#include "bench/processfigures.h"
#include "tests/peers/peers.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <string_view>

namespace {

constexpr int kReceiveSize = 2048; // as the program's receive worker
constexpr suseconds_t kWakeMicroseconds = 100'000; // lets the loop see its deadline

} // namespace

BareReceiver::BareReceiver(int receiveBuffer, std::chrono::milliseconds timeout)
    : socket_(peers::udpReceiver(receiveBuffer))
    , port_(socket_.localPort())
{
    // Without this time-out recvfrom would block for good if the marker never came, and the
    // deadline would go unchecked.
    const timeval wake{0, kWakeMicroseconds};
    ::setsockopt(socket_.fd(), SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
    thread_ = std::thread([this, timeout] { receive(timeout); });
}

BareReceiver::~BareReceiver()
{
    if (thread_.joinable())
        thread_.join();
}

void BareReceiver::receive(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    char buffer[kReceiveSize];
    while (Clock::now() < deadline) {
        const ssize_t n = ::recvfrom(socket_.fd(), buffer, sizeof buffer, 0, nullptr, nullptr);
        if (n < 0)
            continue; // the wake-up time-out
        // The marker ends the loop uncounted, so received holds only the flood's datagrams.
        if (std::string_view(buffer, static_cast<std::size_t>(n)) == payload::kEndMarker) {
            totals_.sawMarker = true;
            break;
        }
        ++totals_.received;
    }
    totals_.last = Clock::now();
    totals_.cpuSeconds = processfigures::threadCpuSeconds();
}

BareReceiver::Totals BareReceiver::join()
{
    if (thread_.joinable())
        thread_.join();
    return totals_;
}
