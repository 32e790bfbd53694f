// Building answers: the header lines every page carries, pages from memory files, and plain
// files from the site folder. Answers go into the slot's response; the worker sends them.
#pragma once

#include <string>
#include <string_view>

namespace web {

struct ServerState;
struct WebConnection;
class MemoryFile;
enum class PageFile;

// The only way a body leaves the server. Returns the response length, or -1 after a message.
int SendPage(ServerState& server, WebConnection& conn, std::string_view body,
             const std::string& path, bool refresh, int seconds);
// A memory file through link numbering and SendPage.
int SendMemoryFile(ServerState& server, WebConnection& conn, const MemoryFile& file,
                   const std::string& path, bool refresh, int seconds);
// A plain file below the site folder, or the FileNotAvailable page.
int ServeStaticFile(ServerState& server, WebConnection& conn, const std::string& path);

// Generated pages are built in a work buffer of this many bytes (with the NUL).
inline constexpr int kPageWorkBuffer = 19488;
// Copies the template of f; false (after the message) when it exceeds capacity.
bool CopyTemplate(ServerState& server, PageFile f, int capacity, std::string& out);
// ReplaceInBuffer on a generated page; a failure is reported for path and its result returned.
int ReplaceInPage(ServerState& server, std::string& page, int capacity, std::string_view text,
                  int position, int count, const std::string& path);

// The refusals of the accept path, written in one piece.
std::string RefusalNoSlot();
std::string RefusalSite();

}  // namespace web
