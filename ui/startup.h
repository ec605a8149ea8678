#pragma once

/// The program: builds the window and the About box, runs the event loop until the window
/// closes. Always returns 0; an exception that escapes start-up is shown first.
int runOndara(int argc, char** argv);
