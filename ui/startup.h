#pragma once

#include <functional>

class TForm1;

/// The program: builds the window and the About box, runs the event loop until the window
/// closes. Always returns 0; an exception that escapes start-up is shown first. `shown`, when
/// given, runs once the window is shown: tests drive the real program through it.
int runOndara(int argc, char** argv, const std::function<void(TForm1&)>& shown = {});
