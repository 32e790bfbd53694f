// The login queue: precedence, turns and estimates.
#include "web/LoginQueue.h"

#include <cstdio>

#include "web/Logs.h"
#include "web/Response.h"
#include "web/ServerState.h"

namespace web {
namespace {

// driveStart is 0 before any grant, 1 after a turn was taken back, and otherwise the time the
// current turn began.
bool Driving(const WebSession& s) {
    return s.driveStart > 1;
}
// Inclusive: a session started at 100 with operatingTime 60 is still within time at 160.
bool WithinTime(const WebSession& s, std::time_t now) {
    return now - s.driveStart <= s.operatingTime;
}

// Precedence within one standing: a driver within its time stays ahead, one past its time yields
// to anyone; among non-drivers the earlier queue entry wins. Example: c started 100, q 150,
// operatingTime 60, now 200: c is over time, q is not, so c does not go first.
bool TimeRule(const WebSession& c, const WebSession& q, std::time_t now) {
    const bool cd = Driving(c), qd = Driving(q);
    if (cd && qd) {
        if (c.driveStart < q.driveStart) return WithinTime(c, now) || !WithinTime(q, now);
        return WithinTime(c, now) && !WithinTime(q, now);
    }
    if (cd) return WithinTime(c, now);
    if (qd) return !WithinTime(q, now);
    return c.queueEntryTime < q.queueEntryTime;
}

// Whether candidate c is placed before the already placed q.
bool GoesFirst(const WebSession& c, const WebSession& q, std::time_t now, int freeze) {
    // Lower level values rank higher, Administrator being the lowest; administrators of equal
    // level ignore the time limit and keep drivers ahead by start time.
    if (c.level == q.level) {
        if (c.level != Administrator) return TimeRule(c, q, now);
        const bool cd = Driving(c), qd = Driving(q);
        if (cd && qd) return c.driveStart < q.driveStart;
        if (cd) return true;
        if (qd) return false;
        return c.queueEntryTime < q.queueEntryTime;
    }
    if (c.level < q.level) {
        if (c.level == Administrator) return true;
        // A higher-ranked power operator jumps ahead while freeze is 1, before its first grant, or
        // within operatingTime of that first grant; after that only the time rule applies.
        if (c.level == PowerOperator &&
            (freeze == 1 || c.driveStart == 0 || now - c.firstGrantTime <= c.operatingTime))
            return true;
        return TimeRule(c, q, now);
    }
    // A lower-ranked candidate never passes an administrator, nor anyone while freeze is 1.
    if (q.level == Administrator || freeze == 1) return false;
    if (q.level == PowerOperator)
        return now - q.firstGrantTime > q.operatingTime && q.driveStart != 0 && TimeRule(c, q, now);
    return TimeRule(c, q, now);
}

// A driver's share is the seconds left of its turn, floored at 0 (started 1000, operatingTime 300,
// now 1100 gives 200); anyone else counts a full operatingTime.
double TimeShare(const WebSession& x, std::time_t now) {
    if (Driving(x)) {
        double left = static_cast<double>(x.driveStart + x.operatingTime - now);
        return left > 0 ? left : 0;
    }
    return x.operatingTime;
}

// Rounded to whole seconds, negatives shown as 0, with a trailing blank for the text around it.
std::string Seconds(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0lf second(s) ", value < 0 ? 0.0 : value);
    return buf;
}

// What lies ahead of a visitor in the queue.
struct Ahead {
    bool known = true;  // false: someone ahead may drive for a time nobody knows
    double shares = 0;  // the time shares of those who count
    int counted = 0;    // how many of those hold a driver's place
    int passed = 0;     // the sessions ahead
};

// The queue ahead of a visitor at level: up to session, or all of it for -1.
Ahead LookAhead(const ServerState& server, int level, int session) {
    // Walks the order from the front and stops at the given session, or at the end when session is
    // -1 or absent.
    const QueueOrder order = OrderQueue(server);
    const std::time_t now = server.clock.NowSeconds();
    const int drivers = server.settings.maxParallelDrivers;
    const int freeze = server.settings.poweroperatorToFreeze;
    Ahead a;
    int p = 0;
    for (; p < kSessionCount && order[p] >= 0 && order[p] != session; ++p) {
        const WebSession& x = server.sessions[order[p]];
        // Past the first drivers-1 places, an administrator (or, with freeze 1, a higher-ranked
        // power operator) may keep the turn for as long as it likes, so no number can be given.
        if (p >= drivers - 1 && (x.level == Administrator ||
                                 (x.level < level && x.level == PowerOperator && freeze == 1))) {
            a.known = false;
            return a;
        }
        // Only sessions ranked no higher than the visitor, or power operators when freeze is 0,
        // count, since other sessions are not counted as giving up their turn to the visitor.
        const bool counts = x.level >= level || (x.level == PowerOperator && freeze == 0);
        if (p < drivers && counts) ++a.counted;
        if (counts) a.shares += TimeShare(x, now);
    }
    a.passed = p;
    return a;
}

}  // namespace

// Insertion sort over all slots: each used session is placed before the first already placed
// session it GoesFirst of, else at the end, so ties keep slot order; unused places stay -1.
QueueOrder OrderQueue(const ServerState& server) {
    QueueOrder order;
    order.fill(-1);
    int placed = 0;
    const std::time_t now = server.clock.NowSeconds();
    const int freeze = server.settings.poweroperatorToFreeze;
    for (int i = 0; i < kSessionCount; ++i) {
        const WebSession& c = server.sessions[i];
        // An empty address marks a free slot.
        if (c.address.empty()) continue;
        int at = placed;
        for (int p = 0; p < placed; ++p) {
            if (GoesFirst(c, server.sessions[order[p]], now, freeze)) {
                at = p;
                break;
            }
        }
        for (int p = placed; p > at; --p) order[p] = order[p - 1];
        order[at] = i;
        ++placed;
    }
    return order;
}

// Assigns every session in the order, not only the one asked about, and returns MayDrive when that
// session is not in the order.
int GetDriveStatus(ServerState& server, int session) {
    const QueueOrder order = OrderQueue(server);
    const std::time_t now = server.clock.NowSeconds();
    const ServerSettings& cfg = server.settings;
    int result = MayDrive;
    for (int p = 0; p < kSessionCount && order[p] >= 0; ++p) {
        WebSession& x = server.sessions[order[p]];
        int status;
        if (p < cfg.maxParallelDrivers && x.level <= Operator) {
            if (x.driveStart == 0) {
                // firstGrantTime is set only on the very first grant; it bounds the power-operator
                // precedence window in GoesFirst.
                x.firstGrantTime = now;
                x.driveStart = now;
                x.queueEntryTime = 0;
            } else if (x.driveStart == 1) {
                x.driveStart = now;
                x.queueEntryTime = 0;
            }
            status = MayDrive;
        } else {
            // A driver pushed out of the driving places goes back to the queue as of now, with
            // driveStart 1 so the next grant counts as a resumption.
            if (Driving(x)) {
                x.queueEntryTime = now;
                x.driveStart = 1;
            }
            // Places below maxParallelUsers may wait as viewers; the rest are not admitted.
            status = p < cfg.maxParallelUsers ? Waiting : NotAdmitted;
        }
        if (order[p] == session) result = status;
    }
    return result;
}

std::string EstimateWaitForNewcomer(const ServerState& server) {
    // A newcomer is judged as an Operator at the end of the queue.
    const Ahead a = LookAhead(server, Operator, -1);
    if (!a.known) return kUnknownWait;
    if (a.passed < server.settings.maxParallelDrivers) return kNoWait;
    if (a.counted == 0) return kUnknownWait;
    // Average share per driving place: shares of 600 over 2 counted places gives "300 second(s) ".
    return Seconds(a.shares / a.counted);
}

std::string EstimateWaitForSession(const ServerState& server, int session) {
    if (session < 0) return kUnknownSeconds;
    const Ahead a = LookAhead(server, server.sessions[session].level, session);
    // Also unknown when nobody ahead counts, which avoids dividing by zero.
    if (!a.known || a.counted == 0) return kUnknownWait;
    return Seconds(a.shares / a.counted);
}

std::string RemainingDriveTime(const ServerState& server, int session) {
    if (session < 0) return kUnknownSeconds;
    const WebSession& s = server.sessions[session];
    const std::time_t now = server.clock.NowSeconds();
    std::string text = Driving(s)
                           ? Seconds(static_cast<double>(s.driveStart + s.operatingTime - now))
                           : std::string(kNotDriving);
    const QueueOrder order = OrderQueue(server);
    int at = 0;
    while (at < kSessionCount && order[at] >= 0 && order[at] != session) ++at;
    // Administrators always get kUnlimited; others get the time only if someone behind them, past
    // the driving places, could take over the turn.
    if (s.level > Administrator) {
        for (int p = at + 1; p < kSessionCount && order[p] >= 0; ++p) {
            const WebSession& x = server.sessions[order[p]];
            if (p >= server.settings.maxParallelDrivers &&
                (x.level <= s.level ||
                 (server.settings.poweroperatorToFreeze == 0 && x.level <= Operator)))
                return text;
        }
    }
    return kUnlimited;
}

namespace {
// Each marker is replaced whole; sizeof less one leaves out the terminating byte.
constexpr char kEstimateMarker[] =
    "<!-- Estimated time in login queue - Do not delete or modify this line -->";
constexpr char kRefreshMarker[] =
    "<!-- Login queue refresh rate - Do not delete or modify this line -->";
constexpr char kEstimateOverflow[] =
    "Internal error while updating file %s. Buffer overflow.\nProgram will terminate now.";
constexpr char kNumberingError[] =
    "Internal error %d while updating file %s. Please shorten it and restart the "
    "program.\nProgram will terminate now.";

}  // namespace

int SendLoginQueuePage(ServerState& server, WebConnection& conn) {
    const std::string& path = server.PathOf(PageFile::LoginQueue);
    std::string page;
    if (!CopyTemplate(server, PageFile::LoginQueue, kPageWorkBuffer, page)) return -1;
    std::string action;
    // Called with NotAdmitted only for its logbook entry, so refreshes, zoom changes and programs
    // are not logged from this page.
    if (MakeActionText(server, conn, NotAdmitted, action, 1024) < 0) return -1;
    auto at = page.find(kEstimateMarker);
    if (at != std::string::npos) {
        std::string estimate = EstimateWaitForSession(server, conn.session);
        // An estimate over 512 characters stops the server through Fail.
        if (estimate.size() > 512) {
            server.Fail(FormatText(kEstimateOverflow, path));
            return -1;
        }
        int r = ReplaceInPage(server, page, kPageWorkBuffer, estimate, static_cast<int>(at),
                              static_cast<int>(sizeof kEstimateMarker - 1), path);
        if (r < 0) return r;
    }
    at = page.find(kRefreshMarker);
    if (at != std::string::npos) {
        std::string rate =
            " " + std::to_string(server.settings.pageRefreshRateInSec) + " second(s) ";
        int r = ReplaceInPage(server, page, kPageWorkBuffer, rate, static_cast<int>(at),
                              static_cast<int>(sizeof kRefreshMarker - 1), path);
        if (r < 0) return r;
    }
    // NumberLinks draws on server.linkCounter; a negative result is reported with its code and the
    // template path.
    int r = NumberLinks(page, kPageWorkBuffer, server.linkCounter);
    if (r < 0) {
        server.Fail(FormatCode(kNumberingError, r, path));
        return r;
    }
    // Sent with a Refresh at pageRefreshRateInSec so the estimate updates while the visitor waits.
    return SendPage(server, conn, page, path, true, server.settings.pageRefreshRateInSec);
}

int SendQueueWaitTimePage(ServerState& server, WebConnection& conn) {
    std::string body =
        "<html>\n<head>\n<title>Sand Piper - Other Sand Piper Sites</title>\n</head>\n"
        "<body text=\"#000000\" bgcolor=\"#FFFFFF\">\n";
    // One machine-readable QueueWaitTime= line with the newcomer estimate.
    body += "QueueWaitTime=" + EstimateWaitForNewcomer(server) + "\n";
    body += "</body>\n</html>\n\r\n\r\n";
    return SendPage(server, conn, body, "SpSitesQWaitTime.htm", false, 0);
}

}  // namespace web
