// Tag expansion, link numbering and buffer replacement.
#include "web/Templates.h"

#include <cstdlib>

#include "web/Request.h"

namespace web {
namespace {

// Describes one tag: its profile key, the profile section it is read from, and how ValueOf turns
// the entry into text.
struct TagDef {
    const char* name;
    const char* section;
    int type;
};

// A tag's position in this table is the number written after the '$' in a template. For example,
// <?$3?> inserts hostLink's value and <?$8?> inserts siteDescription's value.
constexpr TagDef kTags[kTagCount] = {
    {"hostName", "HOSTINFO", 0},
    {"hostNameShort", "HOSTINFO", 0},
    {"hostLocShort", "HOSTINFO", 0},
    {"hostLink", "HOSTINFO", 4},
    {"hostEmail", "HOSTINFO", 5},
    {"siteCertNo", "HOSTINFO", 0},
    {"siteName", "MARSTERRAIN", 0},
    {"siteNameShort", "MARSTERRAIN", 0},
    {"siteDescription", "MARSTERRAIN", 1},
    {"siteDescriptionUrl", "MARSTERRAIN", 4},
    {"siteMaterialsDescription", "MARSTERRAIN", 1},
    {"siteImageLocal", "MARSTERRAIN", 3},
    {"siteImageMars", "MARSTERRAIN", 3},
    {"roverLength", "ROVERINFO", 0},
    {"roverWidth", "ROVERINFO", 0},
    {"roverHeight", "ROVERINFO", 0},
    {"roverAchievableSlope", "ROVERINFO", 0},
    {"roverClearance", "ROVERINFO", 0},
    {"roverDistance10", "ROVERINFO", 0},
    {"roverAngle10", "ROVERINFO", 0},
    {"roverDescription", "ROVERINFO", 1},
    {"roverTips", "ROVERINFO", 2},
    {"roverChallenges", "ROVERINFO", 2},
    {"roverImageFront", "ROVERINFO", 3},
    {"roverImageSide", "ROVERINFO", 3},
};

constexpr char kNoRoom[] =
    "Error: Not enough buffer space while updating file %s.\nPlease remove some tags from file "
    "and restart the program.\nProgram will terminate now.";
constexpr char kNoRoomForTag[] =
    "Error: Not enough buffer space to expand tag while updating file %s.\nPlease remove some "
    "tags from file and restart the program.\nProgram will terminate now.";

// Joins the entries nameK for K = 1..nameNum, capped at 10000. As a list, every item ends in CRLF
// and each item after the first gets "<li>" in front: items a, b give "a\r\n<li>b\r\n". Otherwise
// the items are only separated: "a\r\nb".
std::string Numbered(const core::Profile& p, const TagDef& t, bool list) {
    int count = p.GetInt(t.section, std::string(t.name) + "Num", 0);
    std::string out;
    for (int k = 1; k <= count && k <= 10000; ++k) {
        std::string item = p.GetString(t.section, t.name + std::to_string(k), "");
        if (list) {
            if (k > 1) out += "<li>";
            out += item + "\r\n";
        } else {
            if (k > 1) out += "\r\n";
            out += item;
        }
    }
    return out;
}

std::string ValueOf(const core::Profile& p, const TagDef& t) {
    // Types 0 and 5 read the entry as it is, giving "unknown" when it is empty. Types 1 and 2 join
    // numbered entries. Type 3 keeps only the part after the last backslash, so a stored path
    // ending in \img\rover.jpg gives rover.jpg. Any other type is handled as a web address.
    switch (t.type) {
        case 0:
        case 5: {
            std::string v = p.GetString(t.section, t.name, "");
            return v.empty() ? "unknown" : v;
        }
        case 1:
            return Numbered(p, t, false);
        case 2:
            return Numbered(p, t, true);
        case 3: {
            std::string v = p.GetString(t.section, t.name, "");
            auto slash = v.find_last_of('\\');
            return slash == std::string::npos ? v : v.substr(slash + 1);
        }
        default: {
            std::string v = p.GetString(t.section, t.name, "");
            if (std::string(t.name) == "siteDescriptionUrl" &&
                p.GetInt(t.section, "siteDescriptionUrlEnabled", 0) == 0)
                v.clear();
            if (v.empty()) return kDefaultWebAddress;
            if (v.rfind("http://", 0) != 0) v = "http://" + v;
            return v;
        }
    }
}

}  // namespace

int TagTable::Build(const core::Profile& profile) {
    int room = 0;
    for (int i = 0; i < kTagCount; ++i) {
        std::string v = ValueOf(profile, kTags[i]);
        room += static_cast<int>(v.size());
        // The lock is taken per value, so a concurrent Value call sees either the old or the new
        // string for an index, never a partly written one. room_ is written without the lock.
        std::lock_guard guard(lock_);
        values_[i] = std::move(v);
    }
    room_ = room;
    return room;
}

std::string TagTable::Value(int index) const {
    std::lock_guard guard(lock_);
    // An index outside 0..kTagCount-1 gives an empty string.
    return index >= 0 && index < kTagCount ? values_[index] : std::string();
}

int ExpandTags(const TagTable& tags, std::string_view text, const std::string& path,
               std::string& out, int capacity, const ErrorSink& error) {
    out.clear();
    // Only a path containing ".htm", in any case, is expanded. Any other file is copied as it is,
    // and the return value is still its length plus one.
    if (LowerCase(path).find(".htm") == std::string::npos) {
        out.assign(text);
        return static_cast<int>(out.size()) + 1;
    }
    // One byte of capacity is kept for the terminating NUL, so at most capacity - 1 bytes of text
    // fit. A capacity of 0 or less leaves no room.
    const auto room = static_cast<std::size_t>(capacity > 0 ? capacity - 1 : 0);
    std::size_t pos = 0;
    // Each pass finds "<?", then a '$' after it, then "?>" after the '$'. If any piece is missing,
    // the loop ends and the rest is copied unchanged.
    while (true) {
        auto open = text.find("<?", pos);
        if (open == std::string_view::npos) break;
        auto dollar = text.find('$', open + 2);
        if (dollar == std::string_view::npos) break;
        auto close = text.find("?>", dollar + 1);
        if (close == std::string_view::npos) break;
        if (out.size() + (open - pos) > room) {
            if (error) error(FormatText(kNoRoom, path));
            break;
        }
        out.append(text.substr(pos, open - pos));
        // A decimal number directly after the '$' (leading blanks and a sign allowed).
        std::string number(text.substr(dollar + 1, std::min<std::size_t>(close - dollar - 1, 32)));
        char* end = nullptr;
        long index = std::strtol(number.c_str(), &end, 10);
        // strtol skips leading blanks. A tag whose text after the '$' is not a number, or is
        // outside 0..24, is dropped from the output: "<?$ 8?>" inserts siteDescription, while
        // "<?$x?>" disappears.
        if (end != number.c_str() && index >= 0 && index < kTagCount) {
            std::string v = tags.Value(static_cast<int>(index));
            if (out.size() + v.size() > room) {
                if (error) error(FormatText(kNoRoomForTag, path));
                // When the value does not fit, pos goes back to the tag's start, so the final
                // check copies the tag itself, unexpanded, if that much still fits.
                pos = open;
                break;
            }
            out += v;
        }
        pos = close + 2;
    }
    // The rest after the last tag must fit as well. If it does not, -1 is returned and out holds
    // only the part built so far.
    if (out.size() + (text.size() - pos) > room) {
        if (error) error(FormatText(kNoRoom, path));
        return -1;
    }
    out.append(text.substr(pos));
    return static_cast<int>(out.size()) + 1;
}

// With counter 41, "a?~b?~c" becomes "a?~41b?~42c" and counter ends at 43. The counter advances
// even when -1 is returned, while buffer is replaced only on success.
int NumberLinks(std::string& buffer, int capacity, std::uint32_t& counter) {
    std::string out;
    out.reserve(buffer.size() + 64);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        out += buffer[i];
        if (buffer[i] == '?' && i + 1 < buffer.size() && buffer[i + 1] == '~') {
            out += '~';
            ++i;
            out += std::to_string(counter++);
            if (static_cast<int>(out.size()) + 1 > capacity) return -1;
        }
    }
    if (static_cast<int>(out.size()) + 1 > capacity) return -1;
    buffer.swap(out);
    return 0;
}

int NumberLinksOfFile(const MemoryFile& file, std::string& out, std::uint32_t& counter) {
    int capacity;
    {
        // The copy is taken under the file's lock, and numbering runs on the copy after the lock
        // is released. The numbers may grow the text by up to 1024 bytes.
        std::lock_guard guard(file.Lock());
        out = file.Text();
        capacity = file.Length() + 1024;
    }
    return NumberLinks(out, capacity, counter);
}

int ReplaceInBuffer(std::string& buffer, int capacity, std::string_view text, int position,
                    int count) {
    // Lengths count the NUL: for "abc" the length is 4, so position 3 with count 0 appends at the
    // end, position 4 gives -2, and position 2 with count 2 gives -3. The capacity test comes
    // first, so a request that would overflow reports -1 even when its position is also bad.
    const int length = static_cast<int>(buffer.size()) + 1;
    if (length + static_cast<int>(text.size()) - count > capacity) return -1;
    if (position < 0 || position >= length) return -2;
    if (position + count > length - 1) return -3;
    buffer.replace(static_cast<std::size_t>(position), static_cast<std::size_t>(count), text);
    return 0;
}

}  // namespace web
