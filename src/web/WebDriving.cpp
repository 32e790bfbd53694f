// Move form, drive settings and the control frame.
#include "web/WebDriving.h"

#include <cstdio>
#include <cstdlib>

#include "core/AtomicFile.h"
#include "web/Logs.h"
#include "web/Request.h"
#include "web/Response.h"
#include "web/ServerState.h"

namespace web {
namespace {

// The program list in the control frame file is whatever lies between these two exact comment
// lines. UpdateProgramListInPage gives up when either one is missing or they are out of order.
constexpr char kListStart[] =
    "<!-- Do not remove this comment. Extramoves will be inserted after this line. -->";
constexpr char kListEnd[] =
    "<!-- Do not remove this comment. Extramoves will be inserted before this line. -->";
constexpr char kMarkError[] = "Error %d while updating file %s.\nProgram will terminate.";
constexpr char kReloadError[] =
    "Error: Could not load file %s with mode %s to memory.\nPlease shorten it, e.g., remove some "
    "extramoves, and restart program.\nProgram will terminate now.";
constexpr char kMissingComment[] =
    "Cannot update rover commands because cannot find string \"%s\" in file %s. Please insert "
    "missing string to file or reinstall program and restart the program.\nProgram will "
    "terminate now.";
// The upper bound on the control frame file's size when its program list is rebuilt, NUL included.
constexpr int kProgramPageCapacity = 20000;

// The first "name%d" as a number; false when absent or not a number.
bool ReadNumber(std::string_view text, std::string_view name, int& value) {
    auto at = text.find(name);
    if (at == std::string_view::npos) return false;
    // At most 16 bytes after the name are parsed. strtol skips leading blanks and accepts a sign,
    // and the result is clamped to -1000000..1000000 before the cast, so "distance=99999999" reads
    // as 1000000.
    std::string rest(text.substr(at + name.size(), 16));
    char* end = nullptr;
    long v = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str()) return false;
    value = static_cast<int>(std::max(-1000000L, std::min(1000000L, v)));
    return true;
}

bool Has(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

// The move of a button named in text (200 left, 201 right, 202 back, 203 forward), or 0.
int ButtonMove(std::string_view text) {
    // The names are checked in this order, so a text naming several buttons gives forward first,
    // then back, left and right.
    if (Has(text, "spsp~forward")) return 203;
    if (Has(text, "spsp~back")) return 202;
    if (Has(text, "spsp~left")) return 200;
    if (Has(text, "spsp~right")) return 201;
    return 0;
}

// Maps a click on the move image to a move. A point within 15 pixels of (86, 38), a squared
// distance of up to 225, is a stop (204). Otherwise, y at most both o and t is forward (203), y
// above both is back (202), and then y at most o is right (201), else left (200). For (100, 10): o
// = 53.5 and t = 23.23, so the result is 203. For (20, 60): o = -34.02 and t = 104.11, so the
// result is 200.
int Sector(int x, int y) {
    if ((86 - x) * (86 - x) + (38 - y) * (38 - y) <= 225) return 204;
    const double o = 1.094 * x - 55.9, t = -1.011 * x + 124.33;
    if (y <= o && y <= t) return 203;
    if (y > o && y > t) return 202;
    if (y <= o) return 201;
    return 200;
}

}  // namespace

int ParseMoveForm(const WebConnection& conn) {
    const std::string_view request = conn.request;
    // The second word of the request is checked first. If it does not name the move form, a button
    // name in that word decides the move, and anything else is a stop (204).
    const std::string path = GetRequestWord(request, 2);
    if (!Has(path, "spsp~move")) {
        const int button = ButtonMove(path);
        return button != 0 ? button : 204;
    }
    // Within the move form, a button named anywhere in the request wins over coordinates, and
    // stop_grabimg stops.
    if (const int button = ButtonMove(request); button != 0) return button;
    if (Has(request, "spsp~stop_grabimg")) return 204;
    int x = 0, y = 0;
    // y comes from the first "y=" in the request, whichever image field it belongs to. A
    // coordinate without a y gives a stop.
    const bool hasY = ReadNumber(request, "y=", y);
    if (ReadNumber(request, "move.x=", x)) return hasY ? Sector(x, y) : 204;
    // The forward/back image splits at y = 40, with smaller y meaning forward. The left/right
    // image splits at x = 52, with larger x meaning right.
    if (ReadNumber(request, "forwardback.x=", x)) return hasY ? (y < 40 ? 203 : 202) : 204;
    if (ReadNumber(request, "leftright.x=", x)) return hasY ? (x > 52 ? 201 : 200) : 204;
    return 204;
}

int ReadFormParameters(ServerState& server, WebConnection& conn) {
    if (conn.session < 0) return 0;
    WebSession& s = server.sessions[conn.session];
    const std::string_view request = conn.request;
    const int code = s.actionCode;
    // Drive settings are read only for the move codes 200..204 and only when a drive is attached.
    // Each field is applied only when present and in range (distance and angle 1..25, power 1..7);
    // the others keep their current values.
    if (code >= 200 && code <= 204 && server.drive) {
        DriveValues d = server.drive->GetDriveValues();
        int v = 0;
        if (ReadNumber(request, "distance=", v) && v >= 1 && v <= 25) d.distance = v;
        if (ReadNumber(request, "angle=", v) && v >= 1 && v <= 25) d.angle = v;
        const bool power = ReadNumber(request, "power=", v) && v >= 1 && v <= 7;
        if (power) d.power = v;
        server.drive->SetDriveValues(d);
        // Power is pushed to the drive only when this request set it, and only after the new
        // values are stored.
        if (power) server.drive->ApplyPowerLevel();
    } else if (code == 205) {
        auto at = request.find("extramove=");
        std::vector<std::string> names;
        if (server.drive) names = server.drive->ProgramNames();
        // The code is cleared first, so a request that names no known program leaves the session
        // with action 0.
        s.actionCode = 0;
        if (at != std::string_view::npos) {
            std::string_view rest = request.substr(at + 10);
            for (std::size_t n = 0; n < names.size(); ++n) {
                const std::string& name = names[n];
                // A program matches when its name starts the text after "extramove=" and is
                // followed by the end, a line break or '&'. With programs {circle, square},
                // "extramove=square&" gives code 206 and makes program 1 current.
                if (name.empty() || rest.compare(0, name.size(), name) != 0) continue;
                char next = rest.size() > name.size() ? rest[name.size()] : '\0';
                if (next == '\0' || next == '\n' || next == '\r' || next == '&') {
                    s.actionCode = 205 + static_cast<int>(n);
                    server.drive->SetCurrentProgram(static_cast<int>(n));
                    break;
                }
            }
        }
    } else if (code == 104) {
        return PostMessage(server, conn);
    } else if (code == 112 && server.drive) {
        // The zoom choice: 1 shows the picture at its small size, 2 at its large size.
        int zoom = 0;
        // Any other zoom value leaves the picture size unchanged. Zoom 1 maps to size 1, and zoom
        // 2 to size 0.
        if (ReadNumber(request, "zoom=", zoom) && (zoom == 1 || zoom == 2))
            server.drive->SetPictureSize(zoom == 1 ? 1 : 0);
    }
    return 0;
}

void ExecuteWebMove(ServerState& server, WebConnection& conn) {
    if (conn.session < 0 || !server.drive) return;
    const int code = server.sessions[conn.session].actionCode;
    // The stop code 204 starts its move without re-applying the power level; the other buttons and
    // the program moves apply it first.
    if ((code >= 200 && code <= 203) || code == 205) server.drive->ApplyPowerLevel();
    // 200..204 are the buttons and sectors, 205 on the user programs.
    constexpr MoveCode kButtonMoves[] = {MoveCode::Left, MoveCode::Right, MoveCode::Back,
                                         MoveCode::Forward, MoveCode::Stop};
    int move;
    // Button codes index kButtonMoves in order, so 202 gives MoveCode::Back. Program code 205 + n
    // starts kFirstProgram + n only while n is within the current program list. Any other code
    // starts nothing.
    if (code >= 200 && code <= 204)
        move = static_cast<int>(kButtonMoves[code - 200]);
    else if (code >= 205 && code - 205 < static_cast<int>(server.drive->ProgramNames().size()))
        move = kFirstProgram + code - 205;
    else
        return;
    server.drive->StartMove(move);
}

int SendControlFrame(ServerState& server, WebConnection& conn) {
    const std::string& path = server.PathOf(PageFile::Frame3);
    std::string page;
    int capacity;
    {
        // The copy is taken under the frame lock as well as the file lock, so
        // UpdateProgramListInPage cannot replace the file while it is being read. Marking and
        // sending then work on the private copy.
        std::lock_guard frame(server.frameThreeLock);
        const MemoryFile& file = server.File(PageFile::Frame3);
        std::lock_guard guard(file.Lock());
        page = file.Text();
        capacity = file.Length() + 1024;
    }
    DriveValues d = server.drive ? server.drive->GetDriveValues() : DriveValues{};
    const int pictureSize = server.drive ? server.drive->PictureSize() : 0;
    char option[600];
    // Inserts " selected" directly before the first occurrence of text that follows the first
    // occurrence of word: distance 5 turns ">5 sec" into " selected>5 sec". A missing word or
    // option leaves the page as it is and returns 0. A failed insertion is reported through
    // server.Fail, and its negative code is returned.
    auto mark = [&](const char* word, const std::string& text) -> int {
        auto w = page.find(word);
        if (w == std::string::npos) return 0;
        auto at = page.find(text, w);
        if (at == std::string::npos) return 0;
        int r = ReplaceInBuffer(page, capacity, " selected", static_cast<int>(at), 0);
        if (r < 0) server.Fail(FormatCode(kMarkError, r, path));
        return r;
    };
    std::snprintf(option, sizeof option, ">%d sec", d.distance);
    if (int r = mark("distance", option); r < 0) return r;
    std::snprintf(option, sizeof option, ">%d sec", d.angle);
    if (int r = mark("angle", option); r < 0) return r;
    // Powers 1, 4 and 7 carry a label in the option text, so the search text must include it.
    // Other powers match the bare ">Nx" form.
    const char* powerName = d.power == 1   ? ">%dx (Low)"
                            : d.power == 4 ? ">%dx (Medium)"
                            : d.power == 7 ? ">%dx (High)"
                                           : ">%dx";
    std::snprintf(option, sizeof option, powerName, d.power);
    if (int r = mark("power", option); r < 0) return r;
    // Picture size 1 selects the "1 x size" option; any other size selects "2 x size".
    if (int r = mark("zoom", pictureSize == 1 ? "1 x size" : "2 x size"); r < 0) return r;
    if (server.drive) {
        const int current = server.drive->CurrentProgram();
        const auto names = server.drive->ProgramNames();
        // The current program is marked only when its index lies within the program list.
        if (current >= 0 && current < static_cast<int>(names.size()))
            if (int r = mark("\"extramove\"", ">" + names[current]); r < 0) return r;
    }
    return SendPage(server, conn, page, path, false, 0);
}

int UpdateProgramListInPage(ServerState& server, const std::vector<std::string>& programs) {
    const std::string& path = server.PathOf(PageFile::Frame3);
    std::lock_guard frame(server.frameThreeLock);
    // The frame lock is held for the whole rewrite, from loading the file to swapping the reloaded
    // copy in.
    auto file = LoadMemoryFileWithCapacity(path, kProgramPageCapacity, false, false, server.error);
    if (!file) {
        server.Fail(FormatText(FormatText(kReloadError, path).c_str(), "rt"));
        return -1;
    }
    std::string page = file->Text();
    auto start = page.find(kListStart);
    auto end = page.find(kListEnd);
    // The update stops when either marker is missing or the end marker comes before the start
    // marker. The message names the start marker when that one is missing, and the end marker
    // otherwise.
    if (start == std::string::npos || end == std::string::npos || end < start) {
        const char* missing = start == std::string::npos ? kListStart : kListEnd;
        server.Fail(FormatText(FormatText(kMissingComment, missing).c_str(), path));
        return -1;
    }
    // Everything after the start marker, up to the end marker, is replaced; the markers themselves
    // stay in place.
    const std::size_t from = start + sizeof kListStart - 1;
    std::string list = "\n" + std::string(22, ' ');
    for (const std::string& name : programs) {
        std::string line = "            <option>" + HtmlSafe(name) + "\n";
        // A program line longer than 512 bytes is left out. So is any line that would take the
        // rewritten page plus its NUL past 20000 bytes, although a later, shorter line may still
        // fit.
        if (line.size() > 512) continue;
        if (page.size() - (end - from) + list.size() + line.size() + 1 > kProgramPageCapacity)
            continue;
        list += line;
    }
    page.replace(from, end - from, list);
    // The page is written to disk first and then reloaded, so the copy in memory matches the file.
    // A write failure returns -1 without a message here.
    if (core::WriteFileAtomically(path, page) != 0) return -1;
    auto reloaded = LoadMemoryFile(path, server.error);
    if (!reloaded) {
        server.Fail(FormatText(FormatText(kReloadError, path).c_str(), "rt"));
        return -1;
    }
    // Workers copy the control frame only under the FrameThreeLock, held here.
    server.files[static_cast<int>(PageFile::Frame3)] = std::move(reloaded);
    return 0;
}

}  // namespace web
