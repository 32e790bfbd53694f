// Loading and saving memory files.
#include "web/MemoryFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "core/AtomicFile.h"
#include "core/Paths.h"

namespace web {
namespace {

// The three messages are patterns given the file path through FormatText and handed to the
// ErrorSink, when one is set.
constexpr char kReadError[] =
    "Error: Could not read data from file %s.\nPlease restart program.\nProgram will terminate "
    "now.";
constexpr char kInvalidDescriptor[] =
    "Internal error: Invalid file descriptor. Cannot save file %s.\nPlease restart the "
    "program.\nProgram will terminate now.";
constexpr char kCannotWrite[] =
    "Error: Could not open file %s for writing.\nPlease make sure that you have appropriate "
    "rights to write to disk and restart the program.\nProgram will terminate now.";

// 1 read, 0 missing, -1 read error. At most maxBytes are kept.
int ReadFile(const std::string& path, std::string& out, std::size_t maxBytes) {
    // A path that is not a regular file, or cannot be opened, counts as missing (0); only a failed
    // fread below gives -1.
    if (!core::IsRegularFile(path)) return 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    out.clear();
    char buf[65536];
    bool failed = false;
    // Reads in 64 KiB chunks until maxBytes are held, and any bytes past the limit are left
    // unread. Example: maxBytes 9999 asks for 9999 at once, and a 5000-byte file then ends with n
    // = 5000 < want.
    while (out.size() < maxBytes) {
        std::size_t want = std::min(sizeof buf, maxBytes - out.size());
        std::size_t n = std::fread(buf, 1, want, f);
        out.append(buf, n);
        // A short read ends the loop, and ferror tells a read error (-1) from plain end of file
        // (1).
        if (n < want) {
            failed = std::ferror(f) != 0;
            break;
        }
    }
    std::fclose(f);
    return failed ? -1 : 1;
}

}  // namespace

std::string FormatCode(const char* pattern, int code, const std::string& path) {
    char buf[1024];
    // The pattern must take an int and then a char pointer, in that order, and the result is cut
    // to 1023 bytes.
    std::snprintf(buf, sizeof buf, pattern, code, path.c_str());
    return buf;
}

std::unique_ptr<MemoryFile> LoadMemoryFile(const std::string& path, const ErrorSink& error) {
    std::string text;
    // Reads at most 64 MiB (64 << 20 bytes), so a larger file is truncated to that.
    int r = ReadFile(path, text, static_cast<std::size_t>(64) << 20);
    if (r == 0) return nullptr;
    if (r < 0) {
        if (error) error(FormatText(kReadError, path));
        return nullptr;
    }
    // The capacity is the length with its NUL, so the loaded file is exactly full.
    int capacity = static_cast<int>(text.size()) + 1;
    return std::make_unique<MemoryFile>(std::move(text), capacity);
}

std::unique_ptr<MemoryFile> LoadMemoryFileWithCapacity(const std::string& path, int capacity,
                                                       bool fixed, bool create,
                                                       const ErrorSink& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // With create, a missing file is first written empty and then treated as size 0; without
        // create, or when that write fails, nothing is returned.
        if (!create || core::WriteFileAtomically(path, "") != 0) return nullptr;
        st.st_size = 0;
    }
    // Without fixed, a larger file grows the capacity: capacity 65535 and a 70000-byte file give
    // 70001, so all 70000 bytes load. With fixed, only capacity - 1 bytes are read.
    if (!fixed && st.st_size >= capacity) capacity = static_cast<int>(st.st_size) + 1;
    std::string text;
    int r = ReadFile(path, text, static_cast<std::size_t>(capacity - 1));
    if (r == 0) return nullptr;
    if (r < 0) {
        if (error) error(FormatText(kReadError, path));
        return nullptr;
    }
    return std::make_unique<MemoryFile>(std::move(text), capacity);
}

bool SaveMemoryFile(MemoryFile* file, const std::string& path, const ErrorSink& error) {
    if (!file) {
        if (error) error(FormatText(kInvalidDescriptor, path));
        return false;
    }
    std::string copy;
    {
        std::lock_guard guard(file->Lock());
        copy = file->Text();
        // changed is cleared under the lock before the disk write, so a writer that changes the
        // text meanwhile sets it again and the next save picks that change up.
        file->changed = false;
    }
    if (core::WriteFileAtomically(path, copy) != 0) {
        if (error) error(FormatText(kCannotWrite, path));
        std::lock_guard guard(file->Lock());
        // After a failed write the flag is set again, so a later save retries.
        file->changed = true;
        return false;
    }
    return true;
}

}  // namespace web
