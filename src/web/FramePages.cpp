// Frameset, driving, status, messages, logbook and viewer frames.
#include "web/FramePages.h"

#include <cstdio>

#include "web/LoginQueue.h"
#include "web/Logs.h"
#include "web/Response.h"
#include "web/ServerState.h"

namespace web {
namespace {

// Capacity given to CopyTemplate, PutServerMessage and ReplaceInBuffer for the logbook frame; the
// inserted logbook text is cut so that the page stays at least one byte below it.
constexpr int kLogbookBuffer = 65535;

// Passed through FormatText with the template path, then to server.Fail.
constexpr char kOverflow[] = "Buffer overflow while updating file %s.\nProgram will terminate now.";
constexpr char kLogbookError[] =
    "Internal error %d (buffer size miscalculation) while updating file %s.\nProgram will "
    "terminate now.";

// Indexes sessions directly by conn.session, so callers must only reach this with a session
// attached to the connection.
WebSession& SessionOf(ServerState& server, const WebConnection& conn) {
    return server.sessions[conn.session];
}

// The server message for the session: remaining driving time or the waiting lines.
std::string ServerMessage(ServerState& server, WebConnection& conn, int status, bool logbook) {
    const WebSession& s = SessionOf(server, conn);
    char buf[1024];
    // A driveStart above 1 is a start time (0 and 1 are the queue's markers), so only a session
    // that is driving now gets the remaining-time line.
    if (status == MayDrive && s.driveStart > 1) {
        std::string left = RemainingDriveTime(server, conn.session);
        // RemainingDriveTime gives kUnlimited when nobody queued behind could take the turn, and
        // then no time line is shown at all.
        if (left == kUnlimited) return {};
        std::snprintf(
            buf, sizeof buf,
            logbook ? "<b>You have %s to drive.</b>\n" : " <br> <b>You have %s to drive.</b>\n",
            left.c_str());
        return buf;
    }
    // Only levels up to Operator can ever be granted driving, so higher-numbered levels that are
    // Waiting get no queue explanation.
    if (status == Waiting && s.level <= Operator) {
        std::string text =
            " <br> There are too many users logged in to this server currently.\n"
            " You cannot drive the rover now.\n"
            " You are logged in as a viewer.\n";
        std::snprintf(buf, sizeof buf, " <br> You have to wait approximately %s to drive.\n",
                      EstimateWaitForSession(server, conn.session).c_str());
        text += buf;
        std::snprintf(buf, sizeof buf,
                      " <br> This page will automatically refresh every %d seconds.\n",
                      server.settings.pageRefreshRateInSec);
        text += buf;
        return text;
    }
    return {};
}

// Replaces "SERVMESG" by the server message (with the action text in front in the messages
// frame). 0, or the failure result.
int PutServerMessage(ServerState& server, WebConnection& conn, PageFile f, std::string& page,
                     int capacity, bool logbook) {
    auto at = page.find("SERVMESG");
    // Without the placeholder MakeActionText is never called, so this frame then writes no logbook
    // entry.
    if (at == std::string::npos) return 0;
    const std::string& path = server.PathOf(f);
    // GetDriveStatus also grants and takes back drive turns for every session, so building this
    // frame advances the queue.
    int status = GetDriveStatus(server, conn.session);
    std::string action;
    // Besides building the text, MakeActionText may prepend the action to the logbook, once per
    // action.
    int r = MakeActionText(server, conn, status, action, 1024);
    if (r < 0) return r;
    std::string message = ServerMessage(server, conn, status, logbook);
    if (!logbook) message = "Your action was: " + action + message;
    // The message must fit the 1024-byte limit used for the action text; a longer one stops the
    // server through Fail.
    if (message.size() >= 1023) {
        server.Fail(FormatText(kOverflow, path));
        return -1;
    }
    // 8 is the length of "SERVMESG", which is replaced entirely.
    if (ReplaceInPage(server, page, capacity, message, static_cast<int>(at), 8, path) < 0)
        return -1;
    return 0;
}

}  // namespace

int SendFramesetPage(ServerState& server, WebConnection& conn, bool waiting) {
    int r =
        SendMemoryFile(server, conn, server.File(PageFile::Frame0), server.PathOf(PageFile::Frame0),
                       waiting, server.settings.pageRefreshRateInSec);
    // frameState 0 marks that the frameset itself carries the Refresh while waiting; 6 marks a
    // visitor who may drive, whose frames do not refresh for waiting.
    SessionOf(server, conn).frameState = waiting ? 0 : 6;
    return r;
}

int SendDrivingFrame(ServerState& server, WebConnection& conn, bool waiting) {
    WebSession& s = SessionOf(server, conn);
    bool refresh = false;
    if (!waiting) {
        s.frameState = 6;
    } else if (s.frameState != 0) {
        s.frameState = 2;
        refresh = true;
    }
    return SendMemoryFile(server, conn, server.File(PageFile::Frame2),
                          server.PathOf(PageFile::Frame2), refresh,
                          server.settings.pageRefreshRateInSec);
}

int SendStatusFrame(ServerState& server, WebConnection& conn) {
    WebSession& s = SessionOf(server, conn);
    // Without a drive target the move reads as 0 (Idle), so the status frame never refreshes.
    const int move = server.drive ? server.drive->CurrentMove() : 0;
    const bool moving =
        move != static_cast<int>(MoveCode::Idle) && move != static_cast<int>(MoveCode::Stop);
    // The status frame refreshes only while the rover is moving and neither the frameset (0) nor
    // the driving frame (2) already refreshes; it uses frameDelayInSec, not the page rate.
    const bool refresh = moving && s.frameState != 0 && s.frameState != 2;
    if (refresh) s.frameState = 3;
    return SendMemoryFile(server, conn, server.File(PageFile::Frame21),
                          server.PathOf(PageFile::Frame21), refresh,
                          server.settings.frameDelayInSec);
}

int SendMessagesFrame(ServerState& server, WebConnection& conn) {
    std::string page;
    if (!CopyTemplate(server, PageFile::Frame22, kPageWorkBuffer, page)) return -1;
    if (int r = PutServerMessage(server, conn, PageFile::Frame22, page, kPageWorkBuffer, false);
        r < 0)
        return r;
    auto at = page.find("USRMESG");
    if (at != std::string::npos) {
        std::string lines;
        const std::string messages = server.File(PageFile::MessageFile).Copy();
        std::size_t i = 0;
        // Room is the buffer less the 7-character "USRMESG" that is replaced and one terminating
        // byte.
        const std::size_t room = kPageWorkBuffer - 1 - (page.size() - 7);
        while (i < messages.size()) {
            std::size_t end = messages.find_first_of("\r\n", i);
            bool ended = end != std::string::npos;
            if (!ended) end = messages.size();
            // Each line is capped at 9999 characters; a line ended by a break gets "<br>\n", a
            // final unterminated line is added bare.
            std::string line = messages.substr(i, std::min<std::size_t>(end - i, 9999));
            if (ended) line += "<br>\n";
            // Stops at the first line that does not fit, so only whole lines from the top of the
            // file are shown, and those are the newest ones because entries are prepended.
            if (lines.size() + line.size() > room) break;
            lines += line;
            if (!ended) break;
            // A CR LF pair counts as one break, so "a\r\nb" yields "a<br>\nb" and not an empty
            // line between.
            i = end +
                ((messages[end] == '\r' && end + 1 < messages.size() && messages[end + 1] == '\n')
                     ? 2
                     : 1);
        }
        // Replaced even when no line fit, so the placeholder never reaches the visitor.
        page.replace(at, 7, lines);
    }
    return SendPage(server, conn, page, server.PathOf(PageFile::Frame22), false, 0);
}

int SendLogbookFrame(ServerState& server, WebConnection& conn) {
    const std::string& path = server.PathOf(PageFile::Frame22Log);
    std::string page;
    if (!CopyTemplate(server, PageFile::Frame22Log, kLogbookBuffer, page)) return -1;
    if (int r = PutServerMessage(server, conn, PageFile::Frame22Log, page, kLogbookBuffer, true);
        r < 0)
        return r;
    auto at = page.find("<BR><BR><BR>");
    if (at != std::string::npos) {
        std::string log = server.File(PageFile::LogFile).Copy();
        // Example: room 10 and log "abc\ndefghijkl\n" are cut to "abc\ndefghi", then back to the
        // last newline, giving "abc\n"; with no newline inside the room nothing is inserted.
        const std::size_t room = kLogbookBuffer - 1 - page.size();
        if (log.size() > room) {
            log.resize(room);
            auto lf = log.find_last_of('\n');
            log.resize(lf == std::string::npos ? 0 : lf + 1);
        }
        // A removal length of 0 puts the log in front of the marker and leaves the marker in the
        // page.
        int r = ReplaceInBuffer(page, kLogbookBuffer, log, static_cast<int>(at), 0);
        if (r < 0) {
            server.Fail(FormatCode(kLogbookError, r, path));
            return r;
        }
    }
    return SendPage(server, conn, page, path, false, 0);
}

int SendViewerFrame(ServerState& server, WebConnection& conn, int which, bool waiting) {
    // Any value other than 1 selects the template with messages.
    const PageFile f = which == 1 ? PageFile::Frame3Refr : PageFile::Frame3RefrMsg;
    std::string page;
    if (!CopyTemplate(server, f, kPageWorkBuffer, page)) return -1;
    WebSession& s = SessionOf(server, conn);
    // Refreshes only for a waiting visitor whose frameset is not already refreshing; state 5
    // records that this frame holds the refresh.
    const bool refresh = waiting && s.frameState != 0;
    s.frameState = refresh ? 5 : 6;
    return SendPage(server, conn, page, server.PathOf(f), refresh,
                    server.settings.pageRefreshRateInSec);
}

}  // namespace web
