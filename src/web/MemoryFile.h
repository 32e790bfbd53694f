// A whole file held in memory with its own lock: page templates, generated pages and the three
// logs live in these for the whole run, so workers copy pages while the main thread rewrites them.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/Text.h"

namespace web {

// Reports a failure to the operator (a box captioned "SandPiper").
using ErrorSink = std::function<void(const std::string& text)>;

using core::FormatText;
// The text with its "%d" and "%s" (in that order) replaced by code and path.
std::string FormatCode(const char* pattern, int code, const std::string& path);

class MemoryFile {
public:
    MemoryFile(std::string text, int capacity) : text_(std::move(text)), capacity_(capacity) {}

    // Held whenever the content is read or changed.
    std::mutex& Lock() const { return lock_; }
    // The content without its terminating NUL; the caller holds the lock.
    std::string& Text() { return text_; }
    const std::string& Text() const { return text_; }
    // Bytes in use including the terminating NUL (an empty file has length 1).
    int Length() const { return static_cast<int>(text_.size()) + 1; }
    int Capacity() const { return capacity_; }
    // A copy of the content taken under the lock.
    std::string Copy() const {
        std::lock_guard guard(lock_);
        return text_;
    }
    // Set by writers of the logs, cleared when the file has been written to disk.
    bool changed = false;

private:
    std::string text_;
    int capacity_;
    mutable std::mutex lock_;
};

// Loads a file whole (capacity = length); none when it cannot be opened or read.
std::unique_ptr<MemoryFile> LoadMemoryFile(const std::string& path, const ErrorSink& error);
// Loads at most capacity - 1 bytes; create makes a missing file empty first. Without fixed, a
// longer file raises the capacity to its size.
std::unique_ptr<MemoryFile> LoadMemoryFileWithCapacity(const std::string& path, int capacity,
                                                       bool fixed, bool create,
                                                       const ErrorSink& error);
// Writes everything before the terminating NUL, replacing the file atomically.
bool SaveMemoryFile(MemoryFile* file, const std::string& path, const ErrorSink& error);

}  // namespace web
