// Page templates: tags that insert the station's descriptive texts, link numbering that keeps
// browsers from showing cached pages, and the buffer operations the generated pages use.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/Profile.h"
#include "web/MemoryFile.h"

namespace web {

inline constexpr int kTagCount = 25;
// Used for empty web-address tags: the partner organisation's page.
inline constexpr char kDefaultWebAddress[] = "http://orbital-league.org/";

class TagTable {
public:
    // Reads all 25 values from the fixed tag table; returns the tag room (sum of their
    // lengths).
    int Build(const core::Profile& profile);
    std::string Value(int index) const;
    int Room() const { return room_; }

private:
    mutable std::mutex lock_;
    std::array<std::string, kTagCount> values_;
    int room_ = 0;
};

// Copies text into out with the tags expanded when path names an .htm or .html file. Returns
// the new length (with the NUL) or -1 after a message.
int ExpandTags(const TagTable& tags, std::string_view text, const std::string& path,
               std::string& out, int capacity, const ErrorSink& error);

// Inserts the link counter after every "?~" and advances it. -1 when the result would not fit
// capacity (lengths count the terminating NUL).
int NumberLinks(std::string& buffer, int capacity, std::uint32_t& counter);

// Copies the file (under its lock) and numbers the copy within the file's length + 1024.
int NumberLinksOfFile(const MemoryFile& file, std::string& out, std::uint32_t& counter);

// Replaces count bytes at position by text. 0, or -1 (would exceed capacity), -2 (position
// outside), -3 (position + count outside). Lengths count the terminating NUL.
int ReplaceInBuffer(std::string& buffer, int capacity, std::string_view text, int position,
                    int count);

}  // namespace web
