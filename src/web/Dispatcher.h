// What a complete request means: forbidden words, the method, help pages, the login, the
// session commands and plain files. Exactly one answer per request.
#pragma once

#include <string>

namespace web {

struct ServerState;
struct WebConnection;

// Builds the answer into the slot's response. Negative after a failure already reported.
int DispatchRequest(ServerState& server, WebConnection& conn);
// The file to answer a help request with.
std::string HelpPagePath(const ServerState& server, const WebConnection& conn);

}  // namespace web
