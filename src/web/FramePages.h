// The frames a visitor sees after login, built per visitor from the templates in the temp
// folder, with the Refresh rules that keep exactly one frame of a waiting visitor refreshing.
#pragma once

namespace web {

struct ServerState;
struct WebConnection;

int SendFramesetPage(ServerState& server, WebConnection& conn, bool waiting);
int SendDrivingFrame(ServerState& server, WebConnection& conn, bool waiting);
int SendStatusFrame(ServerState& server, WebConnection& conn);
int SendMessagesFrame(ServerState& server, WebConnection& conn);
int SendLogbookFrame(ServerState& server, WebConnection& conn);
// which: 1 FRAME3REFRFIL, 2 FRAME3REFRMSGFIL.
int SendViewerFrame(ServerState& server, WebConnection& conn, int which, bool waiting);

}  // namespace web
