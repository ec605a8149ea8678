#pragma once

/// What the test process holds right now, read from /proc: a socket or a worker that outlives its
/// use shows as one more.
int openDescriptorCount();
int threadCount();
