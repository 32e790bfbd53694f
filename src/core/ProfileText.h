// The parsed lines of a profile file: the store's working copy. Lines it does not understand
// (comments, garbage) are kept as they are and written back unchanged.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path);

class ProfileText {
public:
    static ProfileText Parse(std::string_view contents);
    std::string Serialize() const;

    const std::string* Find(std::string_view section, std::string_view key) const;
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;
    // False when the names cannot be stored (see IsValidSectionName, IsValidKeyName).
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    bool Remove(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);

    FileStamp stamp;

private:
    struct Line {
        enum class Kind { Other, Section, Entry } kind = Kind::Other;
        std::string text;   // the line as it stands in the file
        std::string name;   // section or key name, as written
        std::string value;  // entry value, trimmed
    };
    // Index of the first header of the section, or npos.
    std::size_t FindSection(std::string_view section) const;
    std::size_t SectionEnd(std::size_t header) const;

    std::vector<Line> lines_;
};

bool IsValidSectionName(std::string_view name);
bool IsValidKeyName(std::string_view name);
// A value as it may be stored: line breaks and NULs become spaces, outer blanks go (they
// would not survive a read anyway).
std::string StorableValue(std::string_view value);

}  // namespace core
