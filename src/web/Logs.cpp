// Messages, logbook and security log.
#include "web/Logs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/AtomicFile.h"
#include "core/Paths.h"
#include "web/LoginQueue.h"
#include "web/ServerState.h"
#include "web/Sessions.h"

namespace web {
namespace {

// Byte limit of the logbook; WriteLogEntry and Prepend cut to it.
constexpr std::size_t kMaxLogFileLen = 65535;
// Byte limit of the security log; reaching it makes WriteSecurityLog copy the file aside and start
// over.
constexpr std::size_t kMaxSecurityLogLen = 1048575;

// Two %s slots: the source path, then the target, filled by two FormatText calls in turn.
constexpr char kCopyFailed[] =
    "Error: Could not copy file %s to file %s.\nPlease make sure that program has rights to write "
    "to that directory and restart program.\nProgram will terminate now.";

// Same layout as ctime, 24 characters plus a newline, so substr(0, 24) drops the newline and
// positions 11 to 18 hold HH:MM:SS.
std::string CTime(std::time_t t) {
    char buf[64];
    struct tm tm {};
    ::localtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y\n", &tm);
    // ctime pads the day with a blank, as %e does.
    return buf;
}

// Puts entry in front of the file's content, keeping at most limit bytes and the capacity.
void Prepend(MemoryFile& file, const std::string& entry, std::size_t limit) {
    // Under the file's lock the newest entry goes in front, and the oldest end is cut to the
    // smaller of limit and capacity less one, possibly within an entry.
    std::lock_guard guard(file.Lock());
    std::string& text = file.Text();
    text.insert(0, entry);
    std::size_t keep = std::min(limit, static_cast<std::size_t>(file.Capacity() - 1));
    if (text.size() > keep) text.resize(keep);
    // The flag lets SaveChangedLogs write only files that changed.
    file.changed = true;
}

// Each value after "Password=" is overwritten with '*' up to a separator, keeping its length:
// "Password=ab&x" becomes "Password=**&x".
std::string MaskPasswords(std::string text) {
    for (std::size_t at = text.find("Password="); at != std::string::npos;
         at = text.find("Password=", at + 1)) {
        std::size_t i = at + 9;
        while (i < text.size() && text[i] != '\n' && text[i] != '&' && text[i] != '\r' &&
               text[i] != ' ' && text[i] != '\0')
            text[i++] = '*';
    }
    return text;
}

// Copies the file to a new name; never overwrites.
bool CopyAside(const std::string& from, const std::string& to) {
    std::string content;
    if (!core::ReadWholeFile(from, content, kMaxSecurityLogLen * 2)) content.clear();
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

// Builds base_YYYYMMDD_NN.ext in the root's temp folder from the security log's own name, falling
// back to "securityLog" and "txt", and returns the first free NN from 00 to 99, or empty when all
// are taken.
std::string AsideName(const ServerState& server, std::time_t now) {
    std::string path = server.PathOf(PageFile::SecurityLogFile);
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string base = "securityLog", ext = "txt";
    auto dot = name.find_last_of('.');
    if (dot != std::string::npos) {
        if (dot > 0) base = name.substr(0, dot);
        if (dot + 1 < name.size()) ext = name.substr(dot + 1);
    } else if (!name.empty()) {
        base = name;
    }
    struct tm tm {};
    ::localtime_r(&now, &tm);
    char date[40];
    std::snprintf(date, sizeof date, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const std::string temp = core::JoinPath(server.paths.rootDir, "temp");
    for (int n = 0; n < 100; ++n) {
        char leaf[512];
        std::snprintf(leaf, sizeof leaf, "%s_%s_%02d.%s", base.c_str(), date, n, ext.c_str());
        std::string candidate = temp + "/" + leaf;
        if (::access(candidate.c_str(), F_OK) != 0) return candidate;
    }
    return {};
}

}  // namespace

// Escapes the four characters that could break markup or a double-quoted attribute; single quotes
// pass through.
std::string HtmlSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

int PostMessage(ServerState& server, WebConnection& conn) {
    auto at = conn.request.find("message=");
    // Nothing is posted without a message field or without a session; this counts as success.
    if (at == std::string::npos || conn.session < 0) return 0;
    // Takes everything after the first "message=" up to the end of the request or an embedded NUL.
    std::string text = conn.request.substr(at + 8);
    text.resize(std::min(text.find('\0'), text.size()));
    std::string term;
    // With checkUserMsg on, a forbidden term rejects the whole post.
    if (server.settings.checkUserMsg == 1 && CheckForbiddenTerms(server.profile, text, term) < 0)
        return -1;
    // Each CR LF becomes a bare LF; the search restarts at the same position, now the LF, which
    // cannot start another pair.
    for (auto crlf = text.find("\r\n"); crlf != std::string::npos; crlf = text.find("\r\n", crlf))
        text.erase(crlf, 1);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    WebSession& s = server.sessions[conn.session];
    std::string head = "<em>" + CTime(s.lastAccess).substr(0, 24) + "</em> <strong>" +
                       HtmlSafe(s.displayName) + "@" + conn.peerAddress + "</strong> wrote:\n" +
                       "<span class=\"m\">";
    const std::string tail = "</span>\n";
    std::string safe = HtmlSafe(text);
    // 19999 bytes are shared by head, escaped body and tail.
    const std::size_t room = 19999 - std::min<std::size_t>(19999, head.size() + tail.size());
    if (safe.size() > room) {
        // Cut the plain text, so that no entity is cut in half.
        while (!text.empty() && HtmlSafe(text).size() > room) text.resize(text.size() * 9 / 10);
        safe = HtmlSafe(text);
    }
    // The unescaped, possibly shortened text is kept for the action text of code 104.
    s.lastMessage = text;
    Prepend(server.File(PageFile::MessageFile), head + safe + tail, 19999);
    return 0;
}

int MakeActionText(ServerState& server, WebConnection& conn, int status, std::string& text,
                   std::size_t capacity) {
    text.clear();
    if (conn.session < 0) return 0;
    WebSession& s = server.sessions[conn.session];
    const int code = s.actionCode;
    char buf[1024];
    bool logged = false;
    // Without a drive target the defaults (1, 1, power 7) are shown.
    DriveValues d = server.drive ? server.drive->GetDriveValues() : DriveValues{};
    auto moveText = [&](const char* pattern, int seconds) {
        std::snprintf(buf, sizeof buf, pattern, seconds, d.power);
        text = buf;
        logged = true;
    };
    switch (code) {
        case 101:
            text = "<span class=\"l\">Successful login</span>\n";
            logged = true;
            break;
        case 102:
            text = "Repeated login\n";
            break;
        case 103:
            text = "Loginqueue status was checked.\n";
            break;
        case 104: {
            std::string msg = HtmlSafe(s.lastMessage);
            const std::string pre = "<span class=\"m\">Post a message: &quot;";
            const std::string post = "&quot;</span>\n";
            // With capacity 1024 the room is 1024 - 1 - 38 - 14 = 971 bytes of escaped message.
            const std::size_t room = capacity - 1 - pre.size() - post.size();
            if (msg.size() > room) msg.resize(room);
            text = pre + msg + post;
            logged = true;
            break;
        }
        case 105:
            text = "Post a message (page got refreshed)\n";
            break;
        case 100:
            text = "Refresh screen\n";
            // A refresh is logged only for a visitor allowed to drive; the same holds for zoom
            // changes and programs below.
            logged = status == MayDrive;
            break;
        case 200:
            moveText("Turn left %d sec with power %dx\n", d.angle);
            break;
        case 201:
            moveText("Turn right %d sec with power %dx\n", d.angle);
            break;
        case 202:
            moveText("Move back %d sec with power %dx\n", d.distance);
            break;
        case 203:
            moveText("Move forward %d sec with power %dx\n", d.distance);
            break;
        case 204:
            text = "Stop and grab a picture\n";
            logged = true;
            break;
        case 110:
            text = "Move (page got refreshed)\n";
            break;
        case 111:
            text = "Execute rover program (page got refreshed)\n";
            break;
        case 112:
            std::snprintf(buf, sizeof buf, "Change zoom to %dx\n",
                          server.drive ? server.drive->PictureSize() : 0);
            text = buf;
            logged = status == MayDrive;
            break;
        case 113:
            text = "Change zoom (page got refreshed)\n";
            break;
        default:
            // Codes from 205 up select rover program code - 205; an index beyond the names gives
            // "Unknown rover program".
            if (code >= 205) {
                std::vector<std::string> names;
                if (server.drive) names = server.drive->ProgramNames();
                const int n = code - 205;
                text = n < static_cast<int>(names.size())
                           ? "Execute rover program " + HtmlSafe(names[n]) + "\n"
                           : std::string("Unknown rover program\n");
                logged = status == MayDrive;
            } else {
                text = "Unknown action\n";
            }
    }
    // Text that does not fit the capacity fails before anything is logged.
    if (text.size() >= capacity) return -1;
    // actionLogged is set here, so further calls for the same action do not log it again.
    if (logged && !s.actionLogged) {
        s.actionLogged = true;
        WriteLogEntry(server, s.displayName, text, s.lastAccess);
    }
    return 0;
}

void WriteLogEntry(ServerState& server, const std::string& displayName,
                   const std::string& actionText, std::time_t time) {
    std::string head = "<em>" + CTime(time).substr(11, 8) + "</em> <strong>" +
                       HtmlSafe(displayName) + "</strong>: ";
    const std::string tail = "<br>";
    // Fails when the fixed head and tail alone would fill the logbook limit.
    if (head.size() + tail.size() >= kMaxLogFileLen - 1) {
        server.Fail("Internal error: Temporary buffer too short when updating file " +
                    server.PathOf(PageFile::LogFile) +
                    " - strlen(tempBuf)=" + std::to_string(head.size() + tail.size()) +
                    " >= MAX_LOGFILE_LEN=65535\nPlease install newest version of "
                    "program.\nProgram will terminate now.");
        return;
    }
    // The action is cut so the whole entry stays below kMaxLogFileLen.
    std::string action = actionText.substr(0, kMaxLogFileLen - 1 - head.size() - tail.size());
    Prepend(server.File(PageFile::LogFile), head + action + tail, kMaxLogFileLen);
}

void WriteSecurityLog(ServerState& server, const WebConnection& conn) {
    MemoryFile& file = server.File(PageFile::SecurityLogFile);
    const std::time_t now = server.clock.NowSeconds();
    // Entry: a break, the local time, the peer address in brackets, then the request with
    // passwords masked, cut to the log limit.
    std::string entry = "\n<br>\n" + CTime(now) + "[" + conn.peerAddress + "]\n";
    std::string request = MaskPasswords(conn.request);
    entry +=
        request.substr(0, kMaxSecurityLogLen - 1 - std::min(entry.size(), kMaxSecurityLogLen - 1));
    const std::string& path = server.PathOf(PageFile::SecurityLogFile);
    bool full;
    {
        std::lock_guard guard(file.Lock());
        // Checked under the lock whether adding this entry would reach the size limit.
        full = entry.size() + static_cast<std::size_t>(file.Length()) >= kMaxSecurityLogLen;
    }
    bool add = true;
    if (full) {
        std::string aside = AsideName(server, now);
        // The file on disk is copied aside, and the memory copy is cleared only after the copy
        // succeeded; otherwise Fail is called and the entry is dropped.
        if (aside.empty() || !CopyAside(path, aside)) {
            server.Fail(FormatText(FormatText(kCopyFailed, path).c_str(), aside));
            add = false;
        } else {
            std::lock_guard guard(file.Lock());
            file.Text().clear();
        }
    }
    if (add) Prepend(file, entry, kMaxSecurityLogLen);
    // Saved after every call, whether or not the entry was added.
    SaveMemoryFile(&file, path, server.error);
}

void SaveChangedLogs(ServerState& server) {
    for (PageFile f : {PageFile::MessageFile, PageFile::LogFile}) {
        MemoryFile& file = server.File(f);
        bool changed;
        {
            std::lock_guard guard(file.Lock());
            // Only the flag is read under the lock; saving happens after the lock is released.
            changed = file.changed;
        }
        if (changed) SaveMemoryFile(&file, server.PathOf(f), server.error);
    }
}

}  // namespace web
