#pragma once

#include <string>
#include <string_view>

/// How a save went: `message` says why it failed, for a message box; empty when the file holds the
/// bytes.
struct SaveResult {
    std::string message;
    bool saved() const { return message.empty(); }
};

/// Writes `bytes` to the file at `path` exactly as given, whole or not at all: into a new file in
/// the same folder, which then takes the name. If anything fails, a file already there keeps its
/// content and nothing is left behind. A file already there keeps its permissions; a link is
/// followed, so the file it names gets the bytes.
SaveResult saveText(const std::string& path, std::string_view bytes);
