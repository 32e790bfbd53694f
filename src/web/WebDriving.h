// Driving from the browser: the move form's click sectors and fields, starting the move, the
// driver's control frame with the current choices selected, and the program list kept inside
// the control frame file.
#pragma once

#include <string>
#include <vector>

namespace web {

struct ServerState;
struct WebConnection;

int ParseMoveForm(const WebConnection& conn);
// 0, or -1 when a posted message is refused by the term filter.
int ReadFormParameters(ServerState& server, WebConnection& conn);
void ExecuteWebMove(ServerState& server, WebConnection& conn);
int SendControlFrame(ServerState& server, WebConnection& conn);
// Rewrites the program list between the two comments of the control frame file. Main thread.
int UpdateProgramListInPage(ServerState& server, const std::vector<std::string>& programs);

}  // namespace web
