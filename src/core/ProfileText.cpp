// Parsing and editing profile text.
#include "core/ProfileText.h"

#include <sys/stat.h>

#include <algorithm>

namespace core {
namespace {

// The "not found" index that FindSection returns and that Find, Entries, Set, Remove and
// RemoveSection test for.
constexpr std::size_t npos = std::string::npos;

// Newline is left out because Parse has already split lines on it; carriage return is included so
// a CRLF remnant is trimmed.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case folding covers only ASCII A to Z; every other byte must match exactly, and the lengths must
// be equal first.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool HasLineBreakOrNul(std::string_view s) {
    // The explicit length of 3 is needed: without it the literal would end at its embedded NUL and
    // only CR and LF would be searched.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

// A missing file yields the default stamp (exists false, all fields zero); the mtime is folded
// into nanoseconds, for example 2 s and 5 ns give 2000000005.
FileStamp StampOf(const std::string& path) {
    FileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
    return s;
}

bool IsValidSectionName(std::string_view name) {
    name = Trim(name);
    // Checked after trimming, so an all-blank name is rejected; a ']' would end the header early
    // when the file is read back.
    return !name.empty() && name.find(']') == npos && !HasLineBreakOrNul(name);
}

bool IsValidKeyName(std::string_view name) {
    name = Trim(name);
    // An '=' would split the key on reading, a leading '[' would read as a header and a leading
    // ';' as a comment line.
    return !name.empty() && name.find('=') == npos && name.front() != '[' && name.front() != ';' &&
           !HasLineBreakOrNul(name);
}

std::string StorableValue(std::string_view value) {
    std::string v(Trim(value));
    for (char& c : v)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    // The second trim is needed because newlines are not blanks: " a\nb\n" trims to "a\nb\n",
    // becomes "a b " and ends as "a b".
    return std::string(Trim(v));
}

// Every line keeps its raw text; a line becomes a header or an entry only when it parses as one,
// and otherwise stays Other. Empty contents give no lines, and a final newline adds no empty line.
ProfileText ProfileText::Parse(std::string_view contents) {
    ProfileText t;
    std::size_t pos = 0;
    while (pos < contents.size()) {
        std::size_t end = contents.find('\n', pos);
        if (end == npos) end = contents.size();
        std::string_view raw = contents.substr(pos, end - pos);
        // This may step one past the end, which ends the loop when the text finishes with a
        // newline.
        pos = end + 1;
        // Only the LF is written back by Serialize, so a CRLF file is rewritten with plain LF
        // endings.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        Line line;
        line.text = std::string(raw);
        std::string_view s = Trim(raw);
        if (!s.empty() && s.front() == '[') {
            std::size_t close = s.find(']');
            if (close != npos) {
                line.kind = Line::Kind::Section;
                // Text after the first ']' is ignored, so "[ Main ] x" names the section "Main";
                // "[]" gives an empty name.
                line.name = std::string(Trim(s.substr(1, close - 1)));
            }
        } else if (!s.empty() && s.front() != ';') {
            std::size_t eq = s.find('=');
            // "=x" stays an Other line because its key is empty.
            if (eq != npos && !Trim(s.substr(0, eq)).empty()) {
                line.kind = Line::Kind::Entry;
                line.name = std::string(Trim(s.substr(0, eq)));
                line.value = std::string(Trim(s.substr(eq + 1)));
            }
        }
        t.lines_.push_back(std::move(line));
    }
    return t;
}

// Every line, the last one included, ends with a newline, so parsing the output gives back the
// same lines.
std::string ProfileText::Serialize() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line.text;
        out += '\n';
    }
    return out;
}

std::size_t ProfileText::FindSection(std::string_view section) const {
    section = Trim(section);
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Kind::Section && SameName(lines_[i].name, section)) return i;
    return npos;
}

std::size_t ProfileText::SectionEnd(std::size_t header) const {
    // The section ends at the next header of any name, or at the end of the file.
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Kind::Section) ++i;
    return i;
}

// The pointer points into lines_, so any later Set, Remove or RemoveSection may invalidate it.
const std::string* ProfileText::Find(std::string_view section, std::string_view key) const {
    std::size_t h = FindSection(section);
    if (h == npos) return nullptr;
    key = Trim(key);
    for (std::size_t i = h + 1, end = SectionEnd(h); i < end; ++i)
        if (lines_[i].kind == Line::Kind::Entry && SameName(lines_[i].name, key))
            return &lines_[i].value;
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> ProfileText::Entries(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t h = FindSection(section);
    if (h == npos) return out;
    for (std::size_t i = h + 1, end = SectionEnd(h); i < end; ++i) {
        const Line& l = lines_[i];
        if (l.kind != Line::Kind::Entry) continue;
        // A later duplicate of a key is skipped, which matches Find returning the first
        // occurrence.
        bool seen = std::any_of(out.begin(), out.end(),
                                [&](const auto& e) { return SameName(e.first, l.name); });
        if (!seen) out.emplace_back(l.name, l.value);
    }
    return out;
}

bool ProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
    // Validation comes first, so a rejected name leaves the text untouched.
    if (!IsValidSectionName(section) || !IsValidKeyName(key)) return false;
    section = Trim(section);
    key = Trim(key);
    const std::string stored = StorableValue(value);

    std::size_t h = FindSection(section);
    if (h == npos) {
        // A blank separator line is added only when the file's last line is not already blank.
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{});
        Line header;
        header.kind = Line::Kind::Section;
        header.name = std::string(section);
        header.text = "[" + header.name + "]";
        lines_.push_back(std::move(header));
        // A new section is always appended at the end of the file.
        h = lines_.size() - 1;
    }
    std::size_t end = SectionEnd(h);
    std::size_t lastEntry = h;
    for (std::size_t i = h + 1; i < end; ++i) {
        Line& l = lines_[i];
        if (l.kind != Line::Kind::Entry) continue;
        lastEntry = i;
        if (SameName(l.name, key)) {
            l.value = stored;
            // The rewritten line drops the original spacing but keeps the key's original letter
            // case.
            l.text = l.name + "=" + stored;
            return true;
        }
    }
    Line entry;
    entry.kind = Line::Kind::Entry;
    entry.name = std::string(key);
    entry.value = stored;
    entry.text = entry.name + "=" + stored;
    // A new key goes right after the section's last entry, or right after the header when there is
    // none, so trailing comments stay below it.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), std::move(entry));
    return true;
}

// Keys are not validated here; only the first matching entry goes, and the result is true whether
// or not anything was removed.
bool ProfileText::Remove(std::string_view section, std::string_view key) {
    std::size_t h = FindSection(section);
    if (h == npos) return true;
    key = Trim(key);
    for (std::size_t i = h + 1, end = SectionEnd(h); i < end; ++i) {
        if (lines_[i].kind == Line::Kind::Entry && SameName(lines_[i].name, key)) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return true;
}

bool ProfileText::RemoveSection(std::string_view section) {
    std::size_t h = FindSection(section);
    if (h == npos) return true;
    // Everything from the header up to the next header goes, comments and blank lines included.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(h),
                 lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(h)));
    return true;
}

}  // namespace core
