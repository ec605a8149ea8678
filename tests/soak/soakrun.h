#pragma once

#include "tests/soak/soakoptions.h"

namespace soak {

/// Runs the soak: phase after phase from the seed's schedule until the time or the phases are used
/// up, each followed by the invariants. Prints the table, and on a failed invariant the seed and
/// the last operations. 0 when every invariant held, 1 otherwise.
int runSoak(const SoakOptions& options, bool isolated);

} // namespace soak
