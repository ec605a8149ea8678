/*
 * Each setter replaces one text under the lock, and texts() returns a copy taken under that same
 * lock, so a reader never sees a half-made change to the set.
 */
#include "net/controlsnapshot.h"

namespace net {

ControlSnapshot::Texts ControlSnapshot::texts() const
{
    std::lock_guard guard(lock_);
    return texts_;
}

void ControlSnapshot::setTransmitText(std::string text)
{
    std::lock_guard guard(lock_);
    texts_.transmitText = std::move(text);
}

void ControlSnapshot::setPortNumber2Text(std::string text)
{
    std::lock_guard guard(lock_);
    texts_.portNumber2Text = std::move(text);
}

void ControlSnapshot::setTransmitAddressText(std::string text)
{
    std::lock_guard guard(lock_);
    texts_.transmitAddressText = std::move(text);
}

} // namespace net
