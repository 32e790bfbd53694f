// Logins by table user or screen name, sessions found by client address.
#include "web/Sessions.h"

#include <cctype>

#include "web/Passwords.h"
#include "web/Request.h"
#include "web/ServerState.h"

namespace web {
namespace {

// Linear scan of all 100 entries for the entry holding exactly this address. An empty address
// returns -1 at once: free entries have empty addresses and would otherwise match it.
int SessionOfAddress(const SessionTable& table, const std::string& address) {
    if (address.empty()) return -1;
    for (int i = 0; i < kSessionCount; ++i)
        if (table[i].address == address) return i;
    return -1;
}

// Returns the lowest-indexed entry whose address is empty, or -1 when every entry is in use.
int FirstFree(const SessionTable& table) {
    for (int i = 0; i < kSessionCount; ++i)
        if (table[i].address.empty()) return i;
    return -1;
}

// The address's session, or a free one for a new visitor; -1 when the table is full. A login
// under the name the session already has is a repeated one.
int ClaimSession(const SessionTable& table, const std::string& address, const std::string& name,
                 bool& isNew) {
    // An address that already has a session keeps its index even under a different name, and that
    // entry is then overwritten. isNew is only ever cleared here, so the caller sets it to true
    // beforehand, as Login does.
    const int i = SessionOfAddress(table, address);
    if (i < 0) return FirstFree(table);
    if (table[i].loginName == name) isNew = false;
    return i;
}

// The country field: up to "CountryVal=" (URL-decoded) or up to the first blank.
std::string ReadCountry(std::string_view text) {
    auto at = text.find("Country=");
    if (at == std::string_view::npos) return {};
    // Skips the eight characters of "Country=". An occurrence of "Select" anywhere after it gives
    // no country.
    std::string_view rest = text.substr(at + 8);
    if (rest.find("Select") != std::string_view::npos) return {};
    std::string raw;
    auto val = rest.find("CountryVal=");
    if (val != std::string_view::npos) {
        // At most 64 bytes before the marker are taken, stopping early at a NUL or line break.
        // After decoding, trailing blanks are trimmed.
        for (std::size_t i = 0; i < val && raw.size() < 64; ++i) {
            char c = rest[i];
            if (c == '\0' || c == '\r' || c == '\n') break;
            raw += c;
        }
        std::string decoded = DecodeFormText(raw, false);
        while (!decoded.empty() && decoded.back() == ' ') decoded.pop_back();
        return decoded;
    }
    // Without the marker, the value ends at the first blank or line break, or after 64 bytes, and
    // is not decoded.
    for (char c : rest) {
        if (c == '\0' || c == '\r' || c == '\n' || c == ' ' || raw.size() >= 64) break;
        raw += c;
    }
    return raw;
}

// Puts the session into the waiting state after a login. The queue time restarts now, and
// driveStart and firstGrantTime go to 0, so FindSession's 180 s expiry does not apply until the
// session drives again.
void StartWaiting(WebSession& s, std::time_t now) {
    s.frameState = 6;
    s.logbookFlag = true;
    s.queueEntryTime = now;
    s.driveStart = 0;
    s.firstGrantTime = 0;
}

// Accepts only text whose first character after an optional sign is a digit. An empty or
// non-numeric profile entry returns false and leaves value untouched. A value such as "-2" passes
// here and is left to the caller's range check.
bool ReadsAsInt(const std::string& s, int& value) {
    if (s.empty()) return false;
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    value = core::Profile::ParseInt(s);
    return true;
}

}  // namespace

std::string ReadNameField(std::string_view text, std::string_view name, std::size_t max) {
    auto at = text.find(name);
    if (at == std::string_view::npos) return {};
    std::string out;
    // Copying starts right after the first occurrence of name and stops at the first other
    // character or after max bytes. For "Username=bob&Password=x" and the name "Username=", the
    // result is "bob".
    for (std::size_t i = at + name.size(); i < text.size() && out.size() < max; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '_') break;
        out += static_cast<char>(c);
    }
    return out;
}

int CheckForbiddenTerms(const core::Profile& profile, std::string_view text, std::string& term) {
    // Both the text and each term are lowercased, so matching ignores case, and a term matches
    // anywhere inside the text.
    const std::string lower = LowerCase(text);
    int count = profile.GetInt(kFilterSection, "forbiddenTermNum", 0);
    // Terms are read as forbiddenTerm1..forbiddenTermN, with N taken from forbiddenTermNum and
    // capped at 10000. Empty entries are skipped, and the first match in that order is reported.
    for (int i = 1; i <= count && i <= 10000; ++i) {
        std::string t =
            LowerCase(profile.GetString(kFilterSection, "forbiddenTerm" + std::to_string(i)));
        if (!t.empty() && lower.find(t) != std::string::npos) {
            term = t;
            return -1;
        }
    }
    return 0;
}

int FindSession(ServerState& server, const WebConnection& conn) {
    int i = SessionOfAddress(server.sessions, conn.peerAddress);
    if (i < 0) return -1;
    WebSession& s = server.sessions[i];
    // Only a session that has driven (driveStart nonzero) expires here. Once more than 180 s have
    // passed since its last access, it is reset and the caller gets -1, as for an unknown address.
    if (s.driveStart != 0 && server.clock.NowSeconds() - s.lastAccess > 180) {
        ResetSession(s);
        return -1;
    }
    return i;
}

int Login(ServerState& server, WebConnection& conn, bool& isNew) {
    // Requests are tried in this order: a screen-name login, then a table login by Username and
    // Password. Failing both, the address's existing session is refreshed.
    isNew = true;
    const std::string_view text = conn.request;
    const std::time_t now = server.clock.NowSeconds();
    const ServerSettings& cfg = server.settings;
    SessionTable& table = server.sessions;

    std::string screenName = ReadNameField(text, "ScreenName=", 16);
    if (!screenName.empty()) {
        // This refusal comes before the forbidden-term check, so a disallowed screen-name login
        // returns -4 even when the name holds a forbidden term.
        if (cfg.allowScreenNameLogin == 0) return -4;
        std::string term;
        if (cfg.checkScreenName == 1 && CheckForbiddenTerms(server.profile, screenName, term) < 0)
            return -2;
        const int i = ClaimSession(table, conn.peerAddress, screenName, isNew);
        if (i < 0) return -3;
        WebSession& s = table[i];
        s.lastAccess = now;
        s.address = conn.peerAddress;
        s.loginName = screenName;
        s.displayName = screenName;
        s.country = ReadCountry(text);
        if (!s.country.empty()) {
            // The country goes into the shown name only: name "rover" with country "NZ" gives
            // "rover-NZ". The result is cut to 97 bytes.
            s.displayName += "-" + s.country;
            if (s.displayName.size() > 97) s.displayName.resize(97);
        }
        s.level = cfg.defaultUserAuthorizationLevel;
        // On this path only the Operator level gets a time allowance from the settings; every
        // other level gets 0.
        s.operatingTime = s.level == Operator ? cfg.operatorOpTimeInSec : 0;
        StartWaiting(s, now);
        conn.session = i;
        return i;
    }

    if (text.find("Username=") != std::string_view::npos) {
        std::string user = ReadNameField(text, "Username=", 31);
        std::string password;
        if (!user.empty() && text.find("Password=") != std::string_view::npos)
            password = ReadNameField(text, "Password=", 31);
        // If either field is missing or empty, the login is refused with -1 before the table is
        // read.
        if (user.empty() || password.empty()) return -1;
        const core::Profile& p = server.profile;
        int count = p.GetInt(kPasswordSection, "PasswordNum", 0);
        // Entries UsernameK/PasswordK for K = 1..PasswordNum (at most 10000) are tried in order.
        // The first entry with this exact name whose password PasswordMatches accepts wins. A
        // later entry with the same name is reached only when an earlier password fails.
        for (int k = 1; k <= count && k <= 10000; ++k) {
            const std::string n = std::to_string(k);
            std::string storedName = p.GetString(kPasswordSection, "Username" + n).substr(0, 511);
            std::string storedPass = p.GetString(kPasswordSection, "Password" + n).substr(0, 511);
            if (storedName.empty() || storedPass.empty() || storedName != user) continue;
            if (!PasswordMatches(storedPass, password)) continue;
            const int i = ClaimSession(table, conn.peerAddress, user, isNew);
            if (i < 0) return -3;
            WebSession& s = table[i];
            s.address = conn.peerAddress;
            s.loginName = user;
            s.displayName = user;
            s.country.clear();
            s.lastAccess = now;
            int level = 0;
            std::string levelText = p.GetString(kPasswordSection, "Level" + n);
            // A LevelK entry that is missing, non-numeric or outside 0..3, such as "5", falls back
            // to the default authorization level.
            s.level = ReadsAsInt(levelText, level) && level >= 0 && level <= 3
                          ? level
                          : cfg.defaultUserAuthorizationLevel;
            int opTime = 0;
            std::string opText = p.GetString(kPasswordSection, "OpTimeInSec" + n);
            // An explicit non-negative OpTimeInSecK wins. Otherwise PowerOperator and Operator get
            // their configured times, and other levels keep whatever operatingTime the entry
            // already had.
            if (ReadsAsInt(opText, opTime) && opTime >= 0)
                s.operatingTime = opTime;
            else if (s.level == PowerOperator)
                s.operatingTime = cfg.powerOperatorOpTimeInSec;
            else if (s.level == Operator)
                s.operatingTime = cfg.operatorOpTimeInSec;
            StartWaiting(s, now);
            conn.session = i;
            return i;
        }
        return -1;
    }

    // When neither login field is present, the address's existing session is touched and put back
    // into the queue without a new login. The caller gets -1 when the address has no session.
    int i = SessionOfAddress(table, conn.peerAddress);
    if (i < 0) return -1;
    WebSession& s = table[i];
    s.lastAccess = now;
    s.queueEntryTime = now;
    s.driveStart = 0;
    s.firstGrantTime = 0;
    // A session without a login name is reported as not new; one with a name leaves isNew true.
    if (s.loginName.empty()) isNew = false;
    return i;
}

}  // namespace web
