// The request dispatcher.
#include "web/Dispatcher.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>

#include "web/FramePages.h"
#include "web/LoginQueue.h"
#include "web/Logs.h"
#include "web/Request.h"
#include "web/Response.h"
#include "web/ServerState.h"
#include "web/WebDriving.h"

namespace web {
namespace {

// A path containing any of these substrings is refused before its method is looked at. Matching is
// case-sensitive, so "/Admin" passes but "/admin" does not.
constexpr const char* kForbiddenWords[] = {"..",  "script", "root", "system", "cmd",
                                           "ftp", "admin",  "dll",  "exe"};

bool Has(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

int SendPreloaded(ServerState& server, WebConnection& conn, PageFile f) {
    return SendMemoryFile(server, conn, server.File(f), server.PathOf(f), false, 0);
}

int NotAvailable(ServerState& server, WebConnection& conn) {
    return SendPreloaded(server, conn, PageFile::FileNotAvailable);
}

int Refuse(ServerState& server, WebConnection& conn, PageFile page) {
    WriteSecurityLog(server, conn);
    return SendPreloaded(server, conn, page);
}

// A builder's failure: the browser still gets the FileNotAvailable page; the result passes on.
int Answered(ServerState& server, WebConnection& conn, int result) {
    // Non-negative results pass through untouched. On a negative one, NotAvailable's own result is
    // discarded and the builder's value is returned.
    if (result >= 0) return result;
    NotAvailable(server, conn);
    return result;
}

using FrameSender = int (*)(ServerState&, WebConnection&, bool waiting);

// The frameset or the driving frame by drive status: a visitor who is not admitted gets the
// login queue page instead.
int ByStatus(ServerState& server, WebConnection& conn, int status, int level, FrameSender send) {
    // A Waiting visitor whose level is at most Operator gets the waiting variant of the page; any
    // other Waiting visitor gets the plain one.
    switch (status) {
        case MayDrive:
            return send(server, conn, false);
        case Waiting:
            return send(server, conn, level <= Operator);
        case NotAdmitted:
            return SendLoginQueuePage(server, conn);
        default:
            return NotAvailable(server, conn);
    }
}

// Only a visitor who may drive and whose level is at most Operator gets the control frame. Other
// visitors who may drive get the viewer frame without the waiting flag.
int ControlByStatus(ServerState& server, WebConnection& conn, int status, int level) {
    const int v = server.settings.viewerOptions;
    switch (status) {
        case MayDrive:
            if (level <= Operator) return SendControlFrame(server, conn);
            return SendViewerFrame(server, conn, v, false);
        case Waiting:
            return SendViewerFrame(server, conn, v, level <= Operator);
        case NotAdmitted:
            return SendLoginQueuePage(server, conn);
        default:
            return NotAvailable(server, conn);
    }
}

// The User-Agent must read "Mozilla/" with a version of 2 or later.
bool BrowserUsable(const std::string& request) {
    // The header name may be found anywhere, but sscanf must then match "User-Agent: Mozilla/"
    // right there. For example, "Mozilla/4.0 (compatible...)" passes and "Opera/9" fails.
    auto at = request.find("User-Agent");
    if (at == std::string::npos) return false;
    float version = 0;
    if (std::sscanf(request.c_str() + at, "User-Agent: Mozilla/%f", &version) != 1) return false;
    return version >= 2;
}

int LoginRequest(ServerState& server, WebConnection& conn) {
    bool isNew = true;
    // Login sets isNew and returns the session index. The value -2 selects the bad-word page; any
    // other value outside 0..kSessionCount-1 selects the plain failure page.
    const int index = Login(server, conn, isNew);
    if (index < 0 || index >= kSessionCount)
        return SendPreloaded(
            server, conn,
            index == -2 ? PageFile::AuthenticationFailedBadWord : PageFile::AuthenticationFailed);
    if (!BrowserUsable(conn.request)) return SendPreloaded(server, conn, PageFile::WarningMessage);
    WebSession& s = server.sessions[index];
    SetAction(s, isNew ? 101 : 102);
    conn.session = index;
    s.frameState = 6;
    const int status = GetDriveStatus(server, index);
    return Answered(server, conn, ByStatus(server, conn, status, s.level, SendFramesetPage));
}

// The session commands, tested in order; every one needs a session.
int Command(ServerState& server, WebConnection& conn, const std::string& path, bool isGet,
            bool isPost) {
    // Without a session the index is negative and no lastAccess is updated. Every command branch
    // below then refuses through needSession, and a path that matches no command is refused either
    // way.
    const int index = FindSession(server, conn);
    if (index >= 0) {
        conn.session = index;
        server.sessions[index].lastAccess = server.clock.NowSeconds();
    }
    auto needSession = [&]() { return Refuse(server, conn, PageFile::AuthenticationFailed); };
    auto session = [&]() -> WebSession& { return server.sessions[index]; };
    auto status = [&]() { return GetDriveStatus(server, index); };
    // The driving frame alone; it refreshes while a visitor who may drive waits for a turn.
    auto drivingFrame = [&]() {
        const int st = status();
        return Answered(
            server, conn,
            SendDrivingFrame(server, conn, st == Waiting && session().level <= Operator));
    };

    // The trailing ? keeps this test from matching "spsp~frame21?" or "spsp~frame22?", which have
    // a digit after frame2.
    if (Has(path, "spsp~frame2?")) {
        if (index < 0) return needSession();
        return drivingFrame();
    }
    if (Has(path, "spsp~frame21?")) {
        if (index < 0) return needSession();
        return Answered(server, conn, SendStatusFrame(server, conn));
    }
    if (Has(path, "spsp~frame22?")) {
        if (index < 0) return needSession();
        return Answered(server, conn,
                        session().logbookFlag ? SendLogbookFrame(server, conn)
                                              : SendMessagesFrame(server, conn));
    }
    if (Has(path, "spsp~frame3?")) {
        if (index < 0) return needSession();
        return Answered(server, conn, ControlByStatus(server, conn, status(), session().level));
    }
    if (Has(path, "spsp~loginqueue") || Has(path, "spsp~refresh")) {
        if (index < 0) return needSession();
        SetAction(session(), Has(path, "spsp~loginqueue") ? 103 : 100);
        return Answered(server, conn,
                        ByStatus(server, conn, status(), session().level, SendFramesetPage));
    }
    // Any of these names counts as a move. Only spsp~extramoves? without any of them gets the
    // non-move actions 111 and 205.
    const bool move = Has(path, "spsp~move") || Has(path, "spsp~forward") ||
                      Has(path, "spsp~back") || Has(path, "spsp~left") || Has(path, "spsp~right") ||
                      Has(path, "spsp~stop_grabimg");
    if (move || Has(path, "spsp~extramoves?")) {
        if (index < 0) return needSession();
        // A GET records 110 or 111. A POST first records 0; if the visitor may drive, that is then
        // overwritten by the parsed move or by 205.
        SetAction(session(), isGet ? (move ? 110 : 111) : 0);
        session().frameState = 6;
        const int st = status();
        // Only a POST from a visitor who may drive moves the rover. The status is read once,
        // before the move, and the returned frame follows that status.
        if (st == MayDrive && isPost) {
            SetAction(session(), move ? ParseMoveForm(conn) : 205);
            ReadFormParameters(server, conn);
            ExecuteWebMove(server, conn);
        }
        return Answered(server, conn,
                        ByStatus(server, conn, st, session().level, SendDrivingFrame));
    }
    if (Has(path, "spsp~sendmessage")) {
        if (index < 0) return needSession();
        SetAction(session(), isPost ? 104 : 105);
        if (isPost && ReadFormParameters(server, conn) < 0)
            return SendPreloaded(server, conn, PageFile::MessageFailedBadWord);
        return Answered(server, conn,
                        ByStatus(server, conn, status(), session().level, SendDrivingFrame));
    }
    if (Has(path, "spsp~usermessages?") || Has(path, "spsp~logbook?")) {
        if (index < 0) return needSession();
        const bool logbook = !Has(path, "spsp~usermessages?");
        // Actions 106 and 107 are for the logbook, 108 and 109 for messages, the odd ones for GET.
        // logbookFlag then decides what frame22 shows.
        SetAction(session(), logbook ? (isGet ? 107 : 106) : (isGet ? 109 : 108));
        session().logbookFlag = logbook;
        return drivingFrame();
    }
    if (Has(path, "spsp~setzoom")) {
        if (index < 0) return needSession();
        SetAction(session(), isGet ? 113 : 112);
        if (!isGet) ReadFormParameters(server, conn);
        return Answered(server, conn,
                        ByStatus(server, conn, status(), session().level, SendDrivingFrame));
    }
    if (Has(path, "~image")) {
        if (index < 0) return needSession();
        const char* fallback = "NOCAMERA.GIF";
        // Without a picture source, NOCAMERA.GIF is served. A source that reports NoPicture gives
        // NOIMAGE.GIF instead.
        if (server.pictures) {
            std::string jpeg;
            switch (server.pictures->Grab(jpeg, kResponseBufferSize)) {
                case PictureSource::Result::Picture:
                    return SendPage(server, conn, jpeg, "img.jpg", false, 0);
                case PictureSource::Result::NoPicture:
                    fallback = "NOIMAGE.GIF";
                    break;
                case PictureSource::Result::NoCamera:
                    break;
            }
        }
        return ServeStaticFile(server, conn, server.paths.sendDir + "/images/" + fallback);
    }
    // A ~ path that names no known command is refused and logged, even with a valid session.
    return Refuse(server, conn, PageFile::FileNotAvailable);
}

}  // namespace

// Picks help_<name> from the Referer's page name. It falls back to the general help file when
// there is no Referer, no .htm after it, no slash between them, or no readable candidate.
std::string HelpPagePath(const ServerState& server, const WebConnection& conn) {
    const std::string& request = conn.request;
    auto referer = request.find("Referer:");
    if (referer == std::string::npos) return server.paths.helpFile;
    auto htm = request.find(".htm", referer);
    if (htm == std::string::npos) return server.paths.helpFile;
    auto slash = request.rfind('/', htm);
    if (slash == std::string::npos || slash < referer) return server.paths.helpFile;
    std::string name;
    int s = 0;
    // Copies from after the last slash through ".htm", at most 1023 characters, and stops at a
    // space, a line end or a NUL.
    for (std::size_t i = slash + 1; i < htm + 4 && i - slash - 1 < 1023; ++i) {
        const char c = request[i];
        if (c == '\0' || c == ' ' || c == '\r' || c == '\n') break;
        // Drops every ? and ~, and drops digits from the third counted character on. A ? is not
        // counted, and a ~ in second place resets the count. For example, the page frame21.htm
        // gives frame.htm.
        if (!(c == '?' || c == '~' || (s >= 2 && c >= '0' && c <= '9'))) name += c;
        if (s == 1) s = c == '~' ? 0 : 2;
        if (c != '?') ++s;
    }
    // A backslash, .. or / left in the name falls back to the general help file, so the candidate
    // always names a file directly in SendDir.
    if (name.find('\\') != std::string::npos || name.find("..") != std::string::npos ||
        name.find('/') != std::string::npos)
        return server.paths.helpFile;
    std::string candidate = server.paths.sendDir + "/help_" + name;
    return ::access(candidate.c_str(), R_OK) == 0 ? candidate : server.paths.helpFile;
}

int DispatchRequest(ServerState& server, WebConnection& conn) {
    conn.response.clear();
    const std::string method = GetRequestWord(conn.request, 1);
    std::string path = GetRequestWord(conn.request, 2);
    for (const char* word : kForbiddenWords)
        if (Has(path, word)) return Refuse(server, conn, PageFile::FileNotAvailable);

    const bool isGet = ::strcasecmp(method.c_str(), "GET") == 0;
    const bool isPost = ::strcasecmp(method.c_str(), "POST") == 0;
    std::string filePath;
    // Only GET builds a file path here. POST decodes its form body in place, and any other method
    // is refused.
    if (isGet) {
        // Both slash kinds separate folders; the site folder check in ServeStaticFile keeps
        // every result inside SendDir.
        std::string local = path;
        for (char& c : local)
            if (c == '\\') c = '/';
        // The bare root maps to index.htm, which the prefix below turns into SendDir +
        // "/index.htm". Likewise "/pics\a.gif" becomes SendDir + "/pics/a.gif".
        if (local == "/") local = "index.htm";
        filePath = server.paths.sendDir + (local.empty() || local[0] != '/' ? "/" : "") + local;
    } else if (isPost) {
        DecodeFormBody(conn.request);
    } else {
        return Refuse(server, conn, PageFile::FileNotAvailable);
    }

    // Help is checked first, so a help?~ path never reaches command dispatch even though it
    // contains ~. A POST to such a path still ends in the refusal below.
    const bool help = Has(path, "help?~");
    if (help) filePath = HelpPagePath(server, conn);
    // Paths with ~ go to the page builders whatever the method; plain paths are served from disk,
    // for GET only.
    if (!help && Has(path, "~")) {
        if (Has(path, "spsites")) {
            if (Has(path, "wait_time?~")) return SendQueueWaitTimePage(server, conn);
            return NotAvailable(server, conn);
        }
        if (Has(path, "login?~")) {
            int r = SendPreloaded(server, conn,
                                  server.settings.allowScreenNameLogin == 1
                                      ? PageFile::Login
                                      : PageFile::LoginNoScreenName);
            return r < 0 ? NotAvailable(server, conn) : r;
        }
        if (Has(path, "frame0?")) return LoginRequest(server, conn);
        return Command(server, conn, path, isGet, isPost);
    }
    if (isPost) return Refuse(server, conn, PageFile::FileNotAvailable);
    return ServeStaticFile(server, conn, filePath);
}

}  // namespace web
