// Driving turns: the order of all logged-in sessions, who may drive now, and the waiting-time
// texts. Recomputed on every request; the caller holds the session lock.
#pragma once

#include <array>
#include <string>

#include "web/Sessions.h"

namespace web {

struct ServerState;
struct WebConnection;

enum DriveStatus { MayDrive = 0, Waiting = 1, NotAdmitted = 2 };

inline constexpr char kUnknownWait[] =
    "unknown. Other users with higher level driving privileges are now logged in to drive. ";
inline constexpr char kNoWait[] =
    "0 second (you can log in now as an operator or higher priority user)";
inline constexpr char kUnknownSeconds[] = "unknown seconds ";
inline constexpr char kNotDriving[] = "unknown seconds (not driving currently) ";
inline constexpr char kUnlimited[] = "unlimited time ";

using QueueOrder = std::array<int, kSessionCount>;

QueueOrder OrderQueue(const ServerState& server);
int GetDriveStatus(ServerState& server, int session);
std::string EstimateWaitForNewcomer(const ServerState& server);
std::string EstimateWaitForSession(const ServerState& server, int session);
std::string RemainingDriveTime(const ServerState& server, int session);

// The pages of the queue.
int SendLoginQueuePage(ServerState& server, WebConnection& conn);
int SendQueueWaitTimePage(ServerState& server, WebConnection& conn);

}  // namespace web
