#pragma once

#include "ui/taboutform.h"
#include "ui/tform1.h"

#include <memory>

/// The main window and its About box, built together as start-up builds them: first the window
/// (whose creation step reports the host), then the hidden About box. While they live, Form1 and
/// AboutForm name them. The program, the tests and the bench all build them here.
class Windows final {
public:
    explicit Windows(Platform platform);
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    TForm1& form() { return *form_; }
    TAboutForm& about() { return *about_; }

private:
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<TAboutForm> about_;
};
