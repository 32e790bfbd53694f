// The settings profile: one INI-style text file of [sections] holding key=value lines. Section
// and key names match without regard to letter case. Every read reflects the file as it is on
// disk (the file is parsed again only when its change stamp moves); every write replaces the
// file atomically, so a crash keeps either the old or the new profile, never a torn one.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

class ProfileText;

// Several changes applied to the profile as one atomic replacement (see Profile::Edit).
class ProfileEdit {
public:
    explicit ProfileEdit(ProfileText& text) : text_(text) {}
    bool WriteInt(std::string_view section, std::string_view key, int value);
    // A value of none removes the key.
    bool WriteString(std::string_view section, std::string_view key,
                     std::optional<std::string_view> value);
    bool RemoveKey(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);
    // Writes the count key and every element; removes element keys the list no longer uses.
    bool WriteList(std::string_view section, std::string_view countKey,
                   const std::function<std::string(int)>& keyOf,
                   const std::vector<std::string>& items);
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

private:
    ProfileText& text_;
};

class Profile {
public:
    // Reports a write that could not be carried out (path, errno); the Part-level callers do
    // not see write failures, the operator log does.
    using WriteFailureSink = std::function<void(const std::string& path, int error)>;

    explicit Profile(std::string path);
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    const std::string& Path() const { return path_; }
    void SetWriteFailureSink(WriteFailureSink sink);

    // The stored integer (its leading decimal number), or the default when the key is missing.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    // The stored text, or the default when the key is missing (none reads as empty).
    std::string GetString(std::string_view section, std::string_view key,
                          std::optional<std::string_view> defaultValue = std::nullopt) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    // Every key=value of a section, in file order (first occurrence of each key).
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;
    // A list stored as a count key plus numbered element keys. At most maxCount elements are
    // read; missing elements read as empty.
    std::vector<std::string> GetList(std::string_view section, std::string_view countKey,
                                     const std::function<std::string(int)>& keyOf,
                                     int maxCount) const;

    bool WriteInt(std::string_view section, std::string_view key, int value);
    // Writes the text; a value of none removes the key. Line breaks and NULs in the value are
    // turned into spaces: a value can never add a line to the file.
    bool WriteString(std::string_view section, std::string_view key,
                     std::optional<std::string_view> value);
    bool RemoveKey(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);
    bool WriteList(std::string_view section, std::string_view countKey,
                   const std::function<std::string(int)>& keyOf,
                   const std::vector<std::string>& items);
    // Applies every change made through the edit in one atomic replacement of the file. The
    // function's result decides whether anything is written.
    bool Edit(const std::function<bool(ProfileEdit&)>& change);

    // The integer reading rule: an optional minus sign and the digits that follow; anything
    // else reads as 0; values beyond the int range saturate.
    static int ParseInt(std::string_view text);
    // How often the file has been parsed (reads of an unchanged file do not parse it again).
    unsigned long ParseCount() const;

private:
    // Brings the cached text up to date with the file; the caller holds mutex_.
    const ProfileText& Current() const;
    bool Commit(ProfileText& text);

    std::string path_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<ProfileText> cache_;
    mutable unsigned long parses_ = 0;
    WriteFailureSink writeFailure_;
};

// Formats a numbered list key such as "Message%03d": the prefix and the index zero-padded to
// width digits.
std::string NumberedKey(std::string_view prefix, int index, int width = 0);

// A value read from the profile, kept when it lies in [low, high], otherwise the reader's
// fallback.
inline int InRangeOr(int value, int low, int high, int fallback) {
    return value >= low && value <= high ? value : fallback;
}

}  // namespace core
