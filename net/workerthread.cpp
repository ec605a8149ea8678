#include "net/workerthread.h"

#include <atomic>
#include <pthread.h>
#include <thread>

namespace net {

std::uint32_t startWorker(const std::string& name, std::function<void()> body)
{
    static std::atomic<std::uint32_t> lastHandle{0};
    const std::uint32_t handle = ++lastHandle;
    std::thread thread([name, body = std::move(body)] {
        // Named for debuggers and sanitizer reports; the kernel keeps at most 15 characters.
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        body();
    });
    thread.detach();
    return handle;
}

} // namespace net
