// Messages posted by visitors, the logbook of their actions and the security log of refused
// requests: HTML fragments, newest first.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace web {

struct ServerState;
struct WebConnection;

// Ampersand, angle brackets and double quotes as character entities.
std::string HtmlSafe(std::string_view text);

// 0, or -1 when the term filter refuses the message.
int PostMessage(ServerState& server, WebConnection& conn);
// The session's action text (and its logbook line where due). -1 when it does not fit.
int MakeActionText(ServerState& server, WebConnection& conn, int status, std::string& text,
                   std::size_t capacity);
void WriteLogEntry(ServerState& server, const std::string& displayName,
                   const std::string& actionText, std::time_t time);
void WriteSecurityLog(ServerState& server, const WebConnection& conn);

// Writes the message file and the logbook when they changed since the last write.
void SaveChangedLogs(ServerState& server);

}  // namespace web
