// The settings store.
#include "core/Profile.h"

#include <cerrno>
#include <climits>
#include <cstdio>

#include "core/AtomicFile.h"
#include "core/ProfileText.h"

namespace core {
namespace {

// A profile is a few kilobytes; the bound keeps a runaway or hostile file from eating memory.
constexpr std::size_t kMaxProfileBytes = 16 * 1024 * 1024;

// All Profile objects share one lock, so two objects on the same file in this process can
// never interleave a read-modify-write.
std::mutex& StoreMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

// ProfileEdit changes only the in-memory copy; nothing reaches the file until Profile::Edit
// commits it.
bool ProfileEdit::WriteInt(std::string_view section, std::string_view key, int value) {
    return text_.Set(section, key, std::to_string(value));
}

bool ProfileEdit::WriteString(std::string_view section, std::string_view key,
                              std::optional<std::string_view> value) {
    // A nullopt value removes the key.
    return value ? text_.Set(section, key, *value) : text_.Remove(section, key);
}

bool ProfileEdit::RemoveKey(std::string_view section, std::string_view key) {
    return text_.Remove(section, key);
}

bool ProfileEdit::RemoveSection(std::string_view section) {
    return text_.RemoveSection(section);
}

int ProfileEdit::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const std::string* v = text_.Find(section, key);
    return v ? Profile::ParseInt(*v) : defaultValue;
}

bool ProfileEdit::WriteList(std::string_view section, std::string_view countKey,
                            const std::function<std::string(int)>& keyOf,
                            const std::vector<std::string>& items) {
    // oldCount is read from the copy before the count key is overwritten.
    const int oldCount = GetInt(section, countKey, 0);
    const int count = static_cast<int>(items.size());
    bool ok = WriteInt(section, countKey, count);
    // Set comes first, so every item is written even after a failure; the result is false if any
    // write failed.
    for (int i = 0; i < count; ++i) ok = text_.Set(section, keyOf(i), items[i]) && ok;
    // Drop the keys a longer list used, and any strays that follow them.
    for (int i = count; i < oldCount || text_.Find(section, keyOf(i)); ++i)
        text_.Remove(section, keyOf(i));
    return ok;
}

Profile::Profile(std::string path) : path_(std::move(path)) {}
Profile::~Profile() = default;

void Profile::SetWriteFailureSink(WriteFailureSink sink) {
    std::lock_guard lock(StoreMutex());
    writeFailure_ = std::move(sink);
}

// Every caller holds StoreMutex. The cache is reused only while the file exists and its stamp is
// unchanged, so a file changed by another process is parsed again on the next access. A missing or
// unreadable file parses as empty text. parses_ counts every parse.
const ProfileText& Profile::Current() const {
    FileStamp stamp = StampOf(path_);
    if (cache_ && cache_->stamp == stamp && stamp.exists) return *cache_;
    std::string contents;
    if (!stamp.exists || !ReadWholeFile(path_, contents, kMaxProfileBytes)) contents.clear();
    cache_ = std::make_unique<ProfileText>(ProfileText::Parse(contents));
    cache_->stamp = stamp;
    ++parses_;
    return *cache_;
}

// Reads an optional '-' and then the leading digits, with no space skipping. "12abc" gives 12; "",
// "abc", " 5" and "+5" give 0. Out-of-range values clamp: "99999999999" gives INT_MAX.
int Profile::ParseInt(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap at INT_MAX+1 prevents overflow and still lets "-2147483648" come out as exactly
        // INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

unsigned long Profile::ParseCount() const {
    std::lock_guard lock(StoreMutex());
    return parses_;
}

int Profile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    std::lock_guard lock(StoreMutex());
    const std::string* v = Current().Find(section, key);
    return v ? ParseInt(*v) : defaultValue;
}

std::string Profile::GetString(std::string_view section, std::string_view key,
                               std::optional<std::string_view> defaultValue) const {
    std::lock_guard lock(StoreMutex());
    const std::string* v = Current().Find(section, key);
    if (v) return *v;
    return defaultValue ? std::string(*defaultValue) : std::string();
}

bool Profile::HasKey(std::string_view section, std::string_view key) const {
    std::lock_guard lock(StoreMutex());
    return Current().Find(section, key) != nullptr;
}

std::vector<std::pair<std::string, std::string>> Profile::Entries(std::string_view section) const {
    std::lock_guard lock(StoreMutex());
    return Current().Entries(section);
}

std::vector<std::string> Profile::GetList(std::string_view section, std::string_view countKey,
                                          const std::function<std::string(int)>& keyOf,
                                          int maxCount) const {
    std::lock_guard lock(StoreMutex());
    const ProfileText& text = Current();
    const std::string* countText = text.Find(section, countKey);
    // A missing or negative count yields no items, and the count is capped at maxCount. Missing
    // item keys become empty strings so positions stay aligned.
    int count = countText ? ParseInt(*countText) : 0;
    if (count > maxCount) count = maxCount;
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) {
        const std::string* v = text.Find(section, keyOf(i));
        items.push_back(v ? *v : std::string());
    }
    return items;
}

// A new file is created 0600, while an existing one keeps its bits. The sink runs with StoreMutex
// held, so a sink that calls back into a Profile would deadlock on the non-recursive mutex.
bool Profile::Commit(ProfileText& text) {
    int err = WriteFileAtomically(path_, text.Serialize(), 0600);
    if (err != 0) {
        // Dropping the cache makes the next read parse the unchanged file again.
        cache_.reset();  // the file is unchanged; forget the edited copy
        if (writeFailure_) writeFailure_(path_, err);
        return false;
    }
    // The stamp is taken after the rename, so the next Current finds a match and reuses the edited
    // text without parsing.
    text.stamp = StampOf(path_);
    return true;
}

// The whole read-modify-write runs under one lock. change works on a copy; if it returns false or
// the commit fails, the copy is thrown away. Only a committed copy becomes the cache.
bool Profile::Edit(const std::function<bool(ProfileEdit&)>& change) {
    std::lock_guard lock(StoreMutex());
    ProfileText text = Current();
    ProfileEdit edit(text);
    if (!change(edit)) return false;
    if (!Commit(text)) return false;
    cache_ = std::make_unique<ProfileText>(std::move(text));
    return true;
}

bool Profile::WriteInt(std::string_view section, std::string_view key, int value) {
    return Edit([&](ProfileEdit& e) { return e.WriteInt(section, key, value); });
}

bool Profile::WriteString(std::string_view section, std::string_view key,
                          std::optional<std::string_view> value) {
    return Edit([&](ProfileEdit& e) { return e.WriteString(section, key, value); });
}

bool Profile::RemoveKey(std::string_view section, std::string_view key) {
    return Edit([&](ProfileEdit& e) { return e.RemoveKey(section, key); });
}

bool Profile::RemoveSection(std::string_view section) {
    return Edit([&](ProfileEdit& e) { return e.RemoveSection(section); });
}

bool Profile::WriteList(std::string_view section, std::string_view countKey,
                        const std::function<std::string(int)>& keyOf,
                        const std::vector<std::string>& items) {
    return Edit([&](ProfileEdit& e) { return e.WriteList(section, countKey, keyOf, items); });
}

std::string NumberedKey(std::string_view prefix, int index, int width) {
    char digits[16];
    // Example: ("Message", 7, 3) gives "Message007". Sixteen bytes hold any int.
    std::snprintf(digits, sizeof digits, "%0*d", width, index);
    return std::string(prefix) + digits;
}

}  // namespace core
