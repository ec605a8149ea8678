/*
 * Builds the main window, then the About box from it, and points Form1 and AboutForm at them while
 * they live.
 */
#include "ui/windows.h"

Windows::Windows(Platform platform)
    : form_(std::make_unique<TForm1>(std::move(platform)))
{
    Form1 = form_.get();
    about_ = std::make_unique<TAboutForm>(form_.get());
    AboutForm = about_.get();
}

Windows::~Windows()
{
    // The globals are cleared before the members are destroyed; about_ goes before form_, in
    // reverse declaration order.
    AboutForm = nullptr;
    Form1 = nullptr;
}
