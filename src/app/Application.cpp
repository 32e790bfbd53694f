// Start-up order, main tick and shutdown.
#include "app/Application.h"

#include <cstdio>

#include "core/BitmapFile.h"
#include "core/OperatorLog.h"
#include "core/Paths.h"
#include "platform/Socket.h"

namespace app {
namespace {

using platform::Buttons;
using platform::Icon;

// Texts for the boxes that start-up shows. Format fills the "%s" in a text with the folder or file
// path that failed.
constexpr char kSizeFailed[] =
    "Could not set size of program window!\nThis program requires a screen resolution of at "
    "least 640x480 pixels.\nPlease make sure that your screen has the required resolution.";
constexpr char kNoInstallDir[] =
    "Invalid installation! Could not find install directory %s!\nProgram will terminate "
    "now.\nReinstall program or move back missing files to run program again.";
constexpr char kNoBitmapDir[] =
    "Invalid installation! Could not find bitmap directory %s!\nProgram will terminate "
    "now.\nReinstall program or move back missing files to run program again.";
constexpr char kNoSoundDir[] =
    "Could not find sound directory %s!\nReinstall program or move back missing files, "
    "otherwise you will not hear the sounds!";
constexpr char kNoBitmapFile[] =
    "Invalid installation! Could not open bitmap file %s!\nProgram will terminate "
    "now.\nReinstall program or move back missing file(s) to run program again.";
constexpr char kNoFont[] = "Could not set font!\nProgram will terminate now.";
// Both local-only texts begin with a newline because NetworkFailure appends them directly to the
// failure reason.
constexpr char kLocalOnlyClient[] =
    "\nYour program will operate in local mode only.\nNo incoming or outgoing Internet "
    "connection is available.";
constexpr char kLocalOnlyServer[] =
    "\nYour server will operate in local mode only.\nNo incoming or outgoing Internet "
    "connection is available.";
constexpr char kNoLinkBuffers[] = "Could not allocate memory space for TCP/IP routines.";
constexpr char kNoLinkServer[] = "Unable to initialize server.";
constexpr char kNoTimer[] = "No timer is available.  Please check.";
constexpr char kCaptionStation[] = "Sand Piper Sand Piper - SP GUI";
constexpr char kCaptionEarthSite[] = "Sand Piper Sand Piper - SP GUI - Earth site";
constexpr char kGreeting[] = "Greetings from The Orbital League.";
// The number of sockets that CheckSocketsLayer must be able to provide.
constexpr int kMinimumSockets = 7;

// Replaces only the first "%s", literally; a pattern without one comes back unchanged. For
// example, Format(kNoSoundDir, "/opt/sp/sound") places the path in the first sentence.
std::string Format(const char* pattern, const std::string& arg) {
    std::string out = pattern;
    auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, arg);
    return out;
}

}  // namespace

const std::vector<std::string>& PanelBitmapNames() {
    // The list is built once, on the first call. Its order is the load order: 103 names, preceded
    // at load time by the role's background bitmap.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"cap_a.bmp",   "cap_b.bmp",    "clear_a.bmp",
                                      "clear_b.bmp", "addres_a.bmp", "addres_b.bmp"};
        for (int i = 0; i <= 4; ++i) n.push_back("connect" + std::to_string(i) + ".bmp");
        for (const char* f : {"fcontrol.bmp", "cssw01gr.bmp", "cssw01rd.bmp", "cssw02gr.bmp",
                              "cssw02rd.bmp", "csswgcgr.bmp", "csswgcrd.bmp", "exit_b.bmp"})
            n.push_back(f);
        for (int i = 1; i <= 4; ++i) n.push_back("fu0" + std::to_string(i) + ".bmp");
        for (const char* f : {"icsw01gr.bmp", "icsw01rd.bmp", "icsw02gr.bmp", "icsw02rd.bmp"})
            n.push_back(f);
        for (int i = 0; i <= 10; ++i) {
            char name[16];
            // %02d pads the number to two digits, giving isbar00.bmp through isbar10.bmp; twelve
            // characters plus the NUL fit in the 16-byte buffer.
            std::snprintf(name, sizeof name, "isbar%02d.bmp", i);
            n.push_back(name);
        }
        for (const char* f :
             {"local_a.bmp", "local_b.bmp", "minus_a.bmp", "minus_b.bmp", "moved_a.bmp",
              "moved_b.bmp", "movel_a.bmp", "movel_b.bmp", "mover_a.bmp", "mover_b.bmp",
              "moves_a.bmp", "moves_b.bmp", "moveu_a.bmp", "moveu_b.bmp", "online_a.bmp",
              "online_b.bmp", "plus_a.bmp", "plus_b.bmp"})
            n.push_back(f);
        for (int i = 1; i <= 7; ++i) n.push_back("power0" + std::to_string(i) + ".bmp");
        for (const char* f : {"prog_a.bmp", "prog_b.bmp", "resetgca.bmp", "resetgcb.bmp"})
            n.push_back(f);
        for (int i = 1; i <= 4; ++i) n.push_back("rl0" + std::to_string(i) + ".bmp");
        for (const char* f : {"sdwn_a.bmp", "sdwn_b.bmp", "send_a.bmp", "send_b.bmp",
                              "sensor_a.bmp", "sensor_b.bmp", "sesw01gr.bmp", "sesw01rd.bmp",
                              "sres_a.bmp", "sres_b.bmp", "status_a.bmp", "status_b.bmp",
                              "status_c.bmp", "status_d.bmp", "sup_a.bmp", "sup_b.bmp"})
            n.push_back(f);
        for (int i = 1; i <= 4; ++i) n.push_back("time0" + std::to_string(i) + ".bmp");
        for (int i = 1; i <= 5; ++i) n.push_back("uprog" + std::to_string(i) + "_a.bmp");
        for (int i = 1; i <= 5; ++i) n.push_back("uprog" + std::to_string(i) + "_b.bmp");
        n.push_back("user_a.bmp");
        n.push_back("user_b.bmp");
        return n;
    }();
    return names;
}

// The first lambda runs before a modal box opens and the second runs after it closes.
Application::Application(Services services) : s_(services) {
    // The modal bracket: no tick runs while a box is up. A stopped timer stays stopped.
    s_.ui.SetModalBracket(
        [this] {
            if (s_.loop.IsTimerRunning(kMainTimerId)) {
                s_.loop.StopTimer(kMainTimerId);
                // The flag records that the bracket itself stopped the timer. Closing the box
                // therefore restarts only a timer that was running when the box opened.
                bracketStoppedTimer_ = true;
            }
        },
        [this] {
            if (bracketStoppedTimer_) {
                bracketStoppedTimer_ = false;
                // The restart goes through StartMainTimer, which also resets the housekeeping
                // baseline.
                StartMainTimer();
            }
        });
}

Application::~Application() {
    // The bracket is cleared so that the UI is left with no lambdas that capture this object after
    // it is destroyed.
    s_.ui.SetModalBracket(nullptr, nullptr);
}

platform::Answer Application::MessageBox(const std::string& text, const std::string& caption,
                                         Icon icon, Buttons buttons) {
    return s_.ui.MessageBox({text, caption, buttons, icon, std::nullopt});
}

void Application::PlaySound(const std::string& fileName) {
    // soundDir_ is empty when CheckInstallation found no sound folder; every sound is then
    // skipped.
    if (soundDir_.empty()) return;
    s_.sound.Play(core::JoinPath(soundDir_, fileName), true);
}

void Application::NetworkFailure(const std::string& reason, bool serverWording) {
    // serverWording chooses which local-only sentence follows the reason. Clearing networkEnabled_
    // makes start-up step 18 and every network step of MainTick be skipped.
    MessageBox(reason + (serverWording ? kLocalOnlyServer : kLocalOnlyClient), "SandPiper",
               Icon::Warning);
    networkEnabled_ = false;
}

void Application::Quit() {
    // The flag is set at once, but leaving the loop is posted, so the current handler, including a
    // running Start, finishes first; Start reads the flag to report Quit.
    quitRequested_ = true;
    s_.loop.Post([this] { s_.loop.Quit(0); });
}

// Exit1 can come only from the first half. A failed second half is turned into Quit here, so the
// orderly shutdown follows.
StartOutcome Application::Start() {
    StartOutcome outcome = StartOutcome::Running;
    if (!StartFirstHalf(outcome)) return outcome;
    // A hook may have called Quit even though the first half succeeded; in that case the second
    // half is skipped.
    if (quitRequested_) return StartOutcome::Quit;
    if (!StartSecondHalf()) {
        Quit();
        return StartOutcome::Quit;
    }
    return quitRequested_ ? StartOutcome::Quit : StartOutcome::Running;
}

// A missing install or bitmap folder is fatal (Exit1). A missing sound folder only produces a
// warning and turns sounds off.
bool Application::CheckInstallation(StartOutcome& outcome) {
    // RootDir defaults to the folder of the profile.
    installDir_ = core::NativePath(s_.profile.GetString(
        core::kSandpiperSection, "RootDir", core::FolderOf(core::AbsolutePath(s_.profile.Path()))));
    if (!core::IsDirectory(installDir_)) {
        MessageBox(Format(kNoInstallDir, installDir_), "SandPiper", Icon::Error);
        outcome = StartOutcome::Exit1;
        return false;
    }
    bitmapDir_ = core::JoinPath(installDir_, "res");
    if (!core::IsDirectory(bitmapDir_)) {
        MessageBox(Format(kNoBitmapDir, bitmapDir_), "SandPiper", Icon::Error);
        outcome = StartOutcome::Exit1;
        return false;
    }
    soundDir_ = core::JoinPath(installDir_, "sound");
    if (!core::IsDirectory(soundDir_)) {
        MessageBox(Format(kNoSoundDir, soundDir_), "SandPiper", Icon::Warning);
        soundDir_.clear();  // sounds simply fail to play
    }
    return true;
}

void Application::StartNetwork() {
    networkEnabled_ = true;
    // A non-empty string is the failure reason; it is reported with the server wording, and the
    // network is turned off.
    std::string reason = platform::CheckSocketsLayer(kMinimumSockets);
    if (!reason.empty()) NetworkFailure(reason, true);
}

// A missing pattern or an unavailable font ends the program with Exit1. A missing panel bitmap
// instead goes through Quit, so the orderly shutdown runs.
bool Application::LoadPanelBitmaps(StartOutcome& outcome) {
    auto missing = [&](const std::string& path) {
        MessageBox(Format(kNoBitmapFile, path), "SandPiper", Icon::Error);
    };
    for (int i = 1; i <= 4; ++i) {
        std::string path = core::JoinPath(bitmapDir_, "pattern" + std::to_string(i) + ".bmp");
        if (!core::LoadBitmapFile(path)) {
            missing(path);
            outcome = StartOutcome::Exit1;
            return false;
        }
    }
    if (!s_.view.ChooseFont()) {
        MessageBox(kNoFont, "SandPiper", Icon::Error);
        outcome = StartOutcome::Exit1;
        return false;
    }
    s_.view.CreateChildControls();

    // The background chosen by role comes first, followed by every name in PanelBitmapNames, in
    // order.
    std::vector<std::string> names = {role_.earthSite ? "econtrol.bmp" : "dcontrol.bmp"};
    names.insert(names.end(), PanelBitmapNames().begin(), PanelBitmapNames().end());
    for (const auto& name : names) {
        std::string path = core::JoinPath(bitmapDir_, name);
        if (!core::LoadBitmapFile(path)) {
            missing(path);
            Quit();
            outcome = StartOutcome::Quit;
            return false;
        }
    }
    // The panel is used only after every one of its bitmaps has loaded.
    s_.view.UsePanel(bitmapDir_, role_.earthSite);
    return true;
}

bool Application::StartFirstHalf(StartOutcome& outcome) {
    // 1. The window starts hidden; the tray shows it.
    s_.view.Hide();
    // 2. Window size.
    if (!s_.view.SetClientSize(640, 480)) {
        MessageBox(kSizeFailed, "SandPiper", Icon::Error);
        outcome = StartOutcome::Exit1;
        return false;
    }
    // 3-5. Installation folders.
    if (!CheckInstallation(outcome)) return false;
    // The log file is set as soon as the install folder is known, so the role message and
    // everything after it go to TEMP/sandpiper.log there.
    core::Log().SetFile(core::JoinPath(core::JoinPath(installDir_, "TEMP"), "sandpiper.log"));
    // 6. Role.
    role_ = DecideSiteRole(s_.profile);
    // Shutdown uses this flag to treat the program as a station only once role_ holds a decided
    // role.
    roleDecided_ = true;
    core::Log().Write(role_.earthSite
                          ? "Starting as an Earth site, station " + role_.principalAddress
                          : "Starting as a station");
    // 7. TCP/IP.
    StartNetwork();
    // 8. Web server slots and start.
    if (!role_.earthSite && hooks_.startWebServer && !hooks_.startWebServer()) {
        // Only a station that has the web server hook fails here. Its false return leads to Quit
        // rather than Exit1.
        Quit();
        outcome = StartOutcome::Quit;
        return false;
    }
    // 10. Caption.
    s_.view.SetCaption(role_.earthSite ? kCaptionEarthSite : kCaptionStation);
    // 11-14. Patterns, font, child controls, panel bitmaps.
    if (!LoadPanelBitmaps(outcome)) return false;
    // 15. Control window settings.
    settings_ = core::ReadControlSettings(s_.profile);
    // The three loaded flags let Shutdown write back the settings, messages and JPEG values only
    // if they were actually read.
    settingsLoaded_ = true;
    // 16. Stored messages.
    messageStore_ = core::ReadStoredMessages(s_.profile);
    messagesLoaded_ = true;
    s_.view.ClearMessages();
    // 17. JPEG settings.
    jpeg_ = core::ReadJpegSettings(s_.profile);
    jpegLoaded_ = true;
    // 18. Network parts.
    if (networkEnabled_) {
        if (hooks_.buildColourTables) hooks_.buildColourTables();
        if (hooks_.allocateLinkBuffers && !hooks_.allocateLinkBuffers()) {
            NetworkFailure(kNoLinkBuffers, false);
        } else if (!role_.earthSite && settings_.remotePort == 1 && hooks_.startLinkServer &&
                   !hooks_.startLinkServer()) {
            PlaySound("nonet.wav");
            NetworkFailure(kNoLinkServer, false);
        }
    }
    // 19. Frame header buffers.
    if (hooks_.allocateFrameHeaders) hooks_.allocateFrameHeaders();
    return true;
}

bool Application::StartSecondHalf() {
    // initPhase_ is 1 while the second half runs and 2 once it has completed.
    initPhase_ = 1;
    if (!role_.earthSite) s_.view.PaintFullPanel();
    if (!interfaceDetected_) {
        // The flag limits detection to the first pass, even if the second half runs again.
        interfaceDetected_ = true;
        if (!role_.earthSite && hooks_.detectInterface) hooks_.detectInterface();
    }
    if (!role_.earthSite && hooks_.loadUserPrograms && !hooks_.loadUserPrograms()) return false;

    // The Greeting flag is reset to 0 before the text is shown, so the greeting appears once.
    // GreetingLine1 to GreetingLine3 follow it, then the stored messages.
    if (s_.profile.GetInt(core::kMessageSection, "Greeting", 0) == 1) {
        s_.profile.WriteInt(core::kMessageSection, "Greeting", 0);
        s_.view.AppendMessage(kGreeting);
        for (int i = 1; i <= 3; ++i)
            s_.view.AppendMessage(
                s_.profile.GetString(core::kMessageSection, "GreetingLine" + std::to_string(i)));
    }
    for (const auto& m : messageStore_) s_.view.AppendMessage(m);

    // The main timer starts before the camera and before the child controls are shown.
    StartMainTimer();
    if (!role_.earthSite && hooks_.startCamera) hooks_.startCamera();
    s_.view.ShowChildControls();
    if (hooks_.recordPictureSettings) hooks_.recordPictureSettings();
    initPhase_ = 2;
    return true;
}

void Application::StartMainTimer() {
    // The baseline resets here, so housekeeping waits at least 7 whole seconds; for example,
    // started at 100, a tick at 106 skips it and a tick at 107 runs it.
    lastHousekeeping_ = s_.clock.NowSeconds();
    if (s_.loop.StartTimer(kMainTimerId, kMainTickMs, [this] { MainTick(); })) return;
    // A timer that cannot start is reported through NetworkFailure, which also turns the network
    // off.
    PlaySound("ouch.wav");
    NetworkFailure(kNoTimer, false);
}

bool Application::RunTickStep(TickStep step) {
    // A step without a hook counts as success.
    const auto& fn = hooks_.Tick(step);
    return fn ? fn() : true;
}

// Most step results are ignored. Only a false result from Paint, whether the hook's or the view's,
// ends the program.
void Application::MainTick() {
    const bool station = !role_.earthSite;
    RunTickStep(TickStep::MoveTiming);
    RunTickStep(TickStep::ClickHighlight);
    if (station) {
        RunTickStep(TickStep::InterfaceBSensors);
        RunTickStep(TickStep::RcxSensors);
    }
    RunTickStep(TickStep::Stopwatch);
    RunTickStep(TickStep::TrackInput);
    s_.view.TrackInput();
    // Because of short-circuit evaluation, the view is not painted when the Paint hook returns
    // false.
    if (!RunTickStep(TickStep::Paint) || !s_.view.Paint()) {
        Quit();
        return;
    }
    if (networkEnabled_) {
        RunTickStep(TickStep::LinkConnect);
        RunTickStep(TickStep::LinkLiveness);
        if (station) {
            if (settings_.remotePort == 1) RunTickStep(TickStep::LinkServer);
            const std::time_t now = s_.clock.NowSeconds();
            if (now - lastHousekeeping_ > kHousekeepingEverySeconds) {
                RunTickStep(TickStep::Housekeeping);
                lastHousekeeping_ = now;
            }
        }
    }
    if (station) RunTickStep(TickStep::Camera);
    // localMode_ starts at 1, so LinkClient never runs until SetLocalMode(0) is called and the
    // network is enabled.
    if (networkEnabled_ && !localMode_) RunTickStep(TickStep::LinkClient);
}

void Application::Shutdown() {
    // A repeated call does nothing. Shutdown may follow any start-up outcome, so every write-back
    // below is gated on what was loaded.
    if (shutDown_) return;
    shutDown_ = true;
    // Before the role is decided, the program counts as not a station, and all station steps are
    // skipped.
    const bool station = roleDecided_ && !role_.earthSite;
    s_.loop.StopTimer(kMainTimerId);
    if (messagesLoaded_) core::WriteStoredMessages(s_.profile, messageStore_);
    if (station && hooks_.stopWebServer) hooks_.stopWebServer();
    if (station && settingsLoaded_) {
        s_.profile.Edit([&](core::ProfileEdit& e) {
            // writeRoverSettings runs first in the same edit. It can update settings_ before the
            // five values below are written, so those values reflect the rover's current ones.
            if (hooks_.writeRoverSettings) hooks_.writeRoverSettings(settings_, e);
            e.WriteInt(core::kSandpiperSection, "Distance", settings_.distance);
            e.WriteInt(core::kSandpiperSection, "Angle", settings_.angle);
            e.WriteInt(core::kSandpiperSection, "Power", settings_.power);
            e.WriteInt(core::kSandpiperSection, "LightSensorPort", settings_.lightSensorPort);
            e.WriteInt(core::kSandpiperSection, "TouchSensorPort", settings_.touchSensorPort);
            return true;
        });
    }
    if (station && hooks_.saveUserPrograms) hooks_.saveUserPrograms();
    if (station && hooks_.closeRover) hooks_.closeRover();
    if (station && hooks_.stopCamera) hooks_.stopCamera();
    if (jpegLoaded_) {
        s_.profile.Edit([&](core::ProfileEdit& e) {
            e.WriteInt(core::kJpegSection, "JPEG_Quality", jpeg_.quality);
            e.WriteInt(core::kJpegSection, "JPEG_Smoothing", jpeg_.smoothing);
            return true;
        });
    }
    if (hooks_.releaseJpeg) hooks_.releaseJpeg();
    if (hooks_.closeLinkClient) hooks_.closeLinkClient();
    // The link server is closed under the same condition that started it: a station with
    // Remote_port 1.
    if (station && settings_.remotePort == 1 && hooks_.closeLinkServer) hooks_.closeLinkServer();
    s_.view.Hide();
    core::Log().Write("Shut down");
}

}  // namespace app
