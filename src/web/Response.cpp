// Response headers, memory-file pages and static files.
#include "web/Response.h"

#include <climits>
#include <cstdlib>

#include "web/Logs.h"
#include "web/Request.h"
#include "web/ServerState.h"

namespace web {
namespace {

// These are patterns for FormatText, or for FormatCode in the case of kReplaceError, and
// ServerState::Fail passes them to the error sink.
constexpr char kTagsFailed[] =
    "Error: Cannot expand tags while updating file %s.\nPlease get the latest version of the "
    "program.\nProgram will terminate now.";
constexpr char kHeaderTooLong[] =
    "Internal error: Header too long while updating file %s.\nPlease get the latest version of "
    "the program.\nProgram will terminate now.";
constexpr char kTooManyReferences[] =
    "File %s is too long or contains too many references. Please shorten it and restart the "
    "program.\nProgram will terminate now.";
constexpr char kTooLong[] =
    "File %s is too long. Please shorten it and restart the program.\nProgram will terminate now.";
constexpr char kReplaceError[] = "Error %d while updating file %s.\nProgram will terminate now.";

// These are the bodies of the two refusals. Their Content-Length is sizeof minus 1, which leaves
// out the literal's NUL.
constexpr char kNoSlotBody[] =
    "<html><head></head><body>400 Unable to satisfy request now - TRY IN A FEW SECONDS "
    "!!!</body></html>\r\n";
constexpr char kSiteBody[] = "<html><head></head><body>403 Authorization Failure</body></html>\r\n";

// The real path of a file, or empty when it does not exist.
std::string Resolved(const std::string& path) {
    char buf[PATH_MAX];
    // realpath follows every link and removes . and .. parts, and a path that cannot be resolved
    // gives the empty string.
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Whether the file lies inside the site folder once every link is followed.
bool InsideSite(const std::string& sendDir, const std::string& file) {
    std::string root = Resolved(sendDir), real = Resolved(file);
    if (root.empty() || real.empty()) return false;
    // The trailing slash keeps a sibling such as /site2/x from passing for the root /site.
    if (root.back() != '/') root += '/';
    return real.rfind(root, 0) == 0;
}

}  // namespace

std::string RefusalNoSlot() {
    return "HTTP/1.0 400 Unable to satisfy request now\r\nContent-Length:" +
           std::to_string(sizeof kNoSlotBody - 1) + "\r\n\r\n" + kNoSlotBody;
}

std::string RefusalSite() {
    return "HTTP/1.0 403 Authorization Failure\r\nContent-Length:" +
           std::to_string(sizeof kSiteBody - 1) + "\r\n\r\n" + kSiteBody;
}

int SendPage(ServerState& server, WebConnection& conn, std::string_view body,
             const std::string& path, bool refresh, int seconds) {
    // The room allowed for expansion is the tag table's Room() plus the body size plus 1024 bytes.
    const int capacity = server.tags.Room() + static_cast<int>(body.size()) + 1024;
    std::string expanded;
    int length = ExpandTags(server.tags, body, path, expanded, capacity, server.error);
    // A result below 1 from ExpandTags counts as failure: the message is reported and the response
    // is left unset.
    if (length < 1) {
        server.Fail(FormatText(kTagsFailed, path));
        return -1;
    }
    std::string header = "HTTP/1.0 200 Okay\r\n";
    // Letter case is ignored, so that the site's NOCAMERA.GIF is sent as a picture too.
    const std::string type = LowerCase(path);
    // JPEG and GIF are recognised anywhere in the lower-cased path, CSS and PNG only as the final
    // suffix, and everything else is sent as HTML.
    if (type.find(".jpg") != std::string::npos || type.find(".jpeg") != std::string::npos)
        header += "Content-type:image/jpeg\r\n";
    else if (type.find(".gif") != std::string::npos)
        header += "Content-type:image/gif\r\n";
    // Browsers refuse a style sheet sent as HTML.
    else if (type.size() > 4 && type.compare(type.size() - 4, 4, ".css") == 0)
        header += "Content-type:text/css\r\n";
    else if (type.size() > 4 && type.compare(type.size() - 4, 4, ".png") == 0)
        header += "Content-type:image/png\r\n";
    else
        header += "Content-type:text/html\r\n";
    header += "Content-Length:" + std::to_string(expanded.size()) + "\r\n";
    if (refresh) header += "Refresh:" + std::to_string(seconds) + "\r\n";
    header += "\r\n";
    // A header of 1024 bytes or more is refused with a message, and no response is set.
    if (header.size() >= 1024) {
        server.Fail(FormatText(kHeaderTooLong, path));
        return -1;
    }
    // The response is the header followed by the expanded body, and the returned length covers
    // both.
    conn.response = std::move(header);
    conn.response += expanded;
    return static_cast<int>(conn.response.size());
}

int SendMemoryFile(ServerState& server, WebConnection& conn, const MemoryFile& file,
                   const std::string& path, bool refresh, int seconds) {
    std::string numbered;
    // Links are numbered with the shared linkCounter, which only workers holding the RequestMutex
    // change. A negative result means the file is too long or holds too many references.
    if (NumberLinksOfFile(file, numbered, server.linkCounter) < 0) {
        server.Fail(FormatText(kTooManyReferences, path));
        return -1;
    }
    return SendPage(server, conn, numbered, path, refresh, seconds);
}

bool CopyTemplate(ServerState& server, PageFile f, int capacity, std::string& out) {
    out = server.File(f).Copy();
    // The +1 counts the NUL. With capacity kPageWorkBuffer (19488), a template of up to 19487
    // bytes is accepted.
    if (static_cast<int>(out.size()) + 1 > capacity) {
        server.Fail(FormatText(kTooLong, server.PathOf(f)));
        return false;
    }
    return true;
}

int ReplaceInPage(ServerState& server, std::string& page, int capacity, std::string_view text,
                  int position, int count, const std::string& path) {
    const int r = ReplaceInBuffer(page, capacity, text, position, count);
    // The negative code from ReplaceInBuffer goes into the message's %d and the path into its %s.
    if (r < 0) server.Fail(FormatCode(kReplaceError, r, path));
    return r;
}

int ServeStaticFile(ServerState& server, WebConnection& conn, const std::string& path) {
    std::unique_ptr<MemoryFile> loaded;
    {
        // staticFileLock lets only one worker at a time load from the site folder.
        std::lock_guard guard(server.staticFileLock);
        auto load = [&](const std::string& p) {
            // Every candidate must resolve inside the site folder; a path outside it, or a missing
            // file, leaves loaded empty.
            if (InsideSite(server.paths.sendDir, p)) loaded = LoadMemoryFile(p, server.error);
        };
        load(path);
        // Retries with the other spelling of the extension, judged from the last five characters:
        // pages/a.html tries pages/a.htm, and pages/a.htm tries pages/a.html. Paths of five
        // characters or fewer get no retry.
        if (!loaded && path.size() > 5) {
            std::string tail = path.substr(path.size() - 5);
            if (tail.find(".html") != std::string::npos)
                load(path.substr(0, path.size() - 1));
            else if (tail.find(".htm") != std::string::npos)
                load(path + "l");
        }
    }
    const MemoryFile& file = loaded ? *loaded : server.File(PageFile::FileNotAvailable);
    // A path that is unknown or refused is answered with the FileNotAvailable page and written to
    // the security log.
    if (!loaded) WriteSecurityLog(server, conn);
    // Any path containing .htm, in any letter case, goes through link numbering; other files are
    // sent as copied.
    if (LowerCase(path).find(".htm") != std::string::npos)
        return SendMemoryFile(server, conn, file, path, false, 0);
    std::string body = file.Copy();
    return SendPage(server, conn, body, path, false, 0);
}

}  // namespace web
