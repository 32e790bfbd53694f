// Fuzzes the request reader and the form decoding: any bytes from a client go through the
// completeness test and, complete or not, through the whole dispatcher over a small site.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/Profile.h"
#include "platform/Clock.h"
#include "web/Dispatcher.h"
#include "web/Request.h"
#include "web/ServerState.h"

namespace {

struct Site {
    Site() {
        char pattern[] = "/tmp/sp-fuzz-XXXXXX";
        root = ::mkdtemp(pattern);
        std::filesystem::create_directories(root + "/SIRWDOCS/images");
        std::filesystem::create_directories(root + "/TEMP");
        std::ofstream(root + "/sandpiper.ini")
            << "[SERVER]\nDefaultUserAuthorizationLevel=2\n[STRFILTER]\nforbiddenTermNum=1\n"
               "forbiddenTerm1=bad\n[PASSWORD]\nPasswordNum=1\nUsername1=u\nPassword1=p\n";
        std::ofstream(root + "/SIRWDOCS/index.htm") << "<a href=\"login?~\"><?$6?></a>";
        profile = std::make_unique<core::Profile>(root + "/sandpiper.ini");
        server = std::make_unique<web::ServerState>(*profile, clock, nullptr);
        server->settings = web::ReadServerSettings(*profile);
        server->paths = web::ReadServerPaths(*profile, root);
        server->tags.Build(*profile);
        const char* frame3 =
            "distance <option>1 sec angle <option>1 sec power >7x (High) zoom 2 x size "
            "\"extramove\"";
        for (int i = 0; i < web::kPageFileCount; ++i) {
            std::string text =
                "<p>SERVMESG USRMESG <BR><BR><BR> spsp~frame2?~ "
                "<!-- Estimated time in login queue - Do not delete or modify "
                "this line --></p>";
            if (i == static_cast<int>(web::PageFile::Frame3)) text = frame3;
            const bool log = i >= static_cast<int>(web::PageFile::MessageFile) &&
                             i <= static_cast<int>(web::PageFile::SecurityLogFile);
            server->files[i] =
                std::make_unique<web::MemoryFile>(log ? "" : text, log ? 65535 : 4096);
        }
        // The security log is written to disk on every entry: keep it in the temp folder.
    }
    std::string root;
    platform::ManualClock clock;
    std::unique_ptr<core::Profile> profile;
    std::unique_ptr<web::ServerState> server;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Site site;
    // The slot keeps at most 19999 bytes of a request.
    const std::size_t kept = size < 19999 ? size : 19999;
    web::WebConnection conn;
    conn.peerAddress = size % 2 ? "10.0.0.1" : "10.0.0.2";
    conn.request.assign(reinterpret_cast<const char*>(data), kept);
    web::IsRequestComplete(conn.request);
    std::string decoded = conn.request;
    web::DecodeFormBody(decoded);
    web::DispatchRequest(*site.server, conn);
    site.clock.AdvanceMs(1000);
    return 0;
}
