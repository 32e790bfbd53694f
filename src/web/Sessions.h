// Who a web visitor is: the sessions, one per client address, and the logins that make them.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <string_view>

#include "core/Profile.h"

namespace web {

enum UserLevel { Administrator = 0, PowerOperator = 1, Operator = 2, Viewer = 3 };

struct WebSession {
    std::time_t lastAccess = 0;
    std::string address;  // empty: the entry is free
    std::string loginName;
    std::string country;
    std::string displayName;
    int actionCode = -1;
    bool actionLogged = false;  // its logbook line is written once, however often frames reload
    int level = Viewer;
    int operatingTime = 0;
    int frameState = 6;
    bool logbookFlag = true;
    std::time_t queueEntryTime = 0;
    std::time_t driveStart = 0;  // 0 not driven, 1 waiting again, larger: driving since
    std::time_t firstGrantTime = 0;
    std::string lastMessage;
};

inline constexpr int kSessionCount = 100;
using SessionTable = std::array<WebSession, kSessionCount>;

inline void ResetSession(WebSession& s) {
    s = WebSession{};
}
inline void SetAction(WebSession& s, int code) {
    s.actionCode = code;
    s.actionLogged = false;
}

struct ServerState;
struct WebConnection;

// Session index 0..99, or -1 (refused), -2 (forbidden term), -3 (table full), -4 (screen names
// not allowed). The caller holds the session lock.
int Login(ServerState& server, WebConnection& conn, bool& isNew);
// The connection's session or -1; a session that has driven expires after 180 s of silence.
int FindSession(ServerState& server, const WebConnection& conn);
// -1 when text contains a forbidden term (copied to term), else 0.
int CheckForbiddenTerms(const core::Profile& profile, std::string_view text, std::string& term);

// A form field's value: letters, digits and '_' after the first occurrence of name, at most max.
std::string ReadNameField(std::string_view text, std::string_view name, std::size_t max);

}  // namespace web
