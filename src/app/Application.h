// The program's life: the start-up checks and order, the role decision, the 100 ms main tick
// and the orderly shutdown. Subsystems take part through the hooks below; a hook that is not
// set is a subsystem that is not built into this program, and its step is left out.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SiteRole.h"
#include "core/ControlSettings.h"
#include "core/ControlView.h"
#include "core/Profile.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Sound.h"
#include "platform/Ui.h"

namespace app {

inline constexpr int kMainTimerId = 17;
inline constexpr int kMainTickMs = 100;
inline constexpr int kHousekeepingEverySeconds = 6;

// How start-up ended.
enum class StartOutcome {
    Running,  // start-up complete, the main tick runs
    Exit1,    // a fatal check failed: the process ends at once with status 1
    Quit,     // start-up stopped through Quit: the orderly shutdown follows
};

// The main tick's steps, in the order they run.
enum class TickStep {
    MoveTiming,         // end the current move, repeat the Interface B command
    ClickHighlight,     // clear a button highlight 100 ms after the click
    InterfaceBSensors,  // station: read the Interface B sensors once a second
    RcxSensors,         // station: poll the RCX every fourth tick
    Stopwatch,
    TrackInput,    // description under the mouse, slider tracking
    Paint,         // changed panel elements; false ends the program
    LinkConnect,   // network: the pending link connection attempt
    LinkLiveness,  // network: CheckConnections, CheckAckTimers
    LinkServer,    // network, station with Remote_port 1: builders and send pump
    Housekeeping,  // network, station: web ConnectionHousekeeping, every 6 s
    Camera,        // station: grab, create or destroy the capture window
    LinkClient,    // network, remote mode: builders, send pump, received picture
    Count
};

// Steps the subsystems supply. Each returns false where its failure changes the start-up
// (as documented at the step).
struct Hooks {
    // Start-up, first half.
    std::function<bool()> startWebServer;        // station: slots and StartWebServer; false: Quit
    std::function<void()> buildColourTables;     // network: camera colour conversion tables
    std::function<bool()> allocateLinkBuffers;   // network; false: local mode only
    std::function<bool()> startLinkServer;       // station with Remote_port 1; false: local mode
    std::function<void()> allocateFrameHeaders;  // bitmap header buffers for camera frames
    // Start-up, second half.
    std::function<void()> detectInterface;   // first time only
    std::function<bool()> loadUserPrograms;  // station; false: start-up fails (Quit)
    std::function<void()> startCamera;       // station
    std::function<void()> recordPictureSettings;
    // Shutdown, in the order they run.
    std::function<void()> stopWebServer;
    // Brings the rover's current drive and sensor settings into the application's copy and
    // adds Serial_port and LegoInterface to the same write, when the rover was loaded.
    std::function<void(core::ControlSettings&, core::ProfileEdit&)> writeRoverSettings;
    std::function<void()> saveUserPrograms;
    std::function<void()> closeRover;
    std::function<void()> stopCamera;
    std::function<void()> releaseJpeg;
    std::function<void()> closeLinkClient;
    std::function<void()> closeLinkServer;

    std::array<std::function<bool()>, static_cast<std::size_t>(TickStep::Count)> tick;
    std::function<bool()>& Tick(TickStep step) { return tick[static_cast<std::size_t>(step)]; }
};

struct Services {
    platform::EventLoop& loop;
    platform::Clock& clock;
    platform::Ui& ui;
    platform::Sound& sound;
    core::ControlView& view;
    core::Profile& profile;
};

class Application {
public:
    explicit Application(Services services);
    ~Application();

    Hooks& GetHooks() { return hooks_; }

    // Runs the start-up from the installation checks to the started main tick.
    StartOutcome Start();
    // One pass of the main loop (timer 17).
    void MainTick();
    // The orderly shutdown; writes back only what start-up had loaded.
    void Shutdown();
    // Ends the program through the orderly shutdown (posts the close request).
    void Quit();

    // Program-wide state read by the subsystems.
    bool EarthSite() const { return role_.earthSite; }
    bool StationClient() const { return role_.stationClient; }
    const std::string& PrincipalAddress() const { return role_.principalAddress; }
    int LocalMode() const { return localMode_; }
    void SetLocalMode(int mode) { localMode_ = mode ? 1 : 0; }
    bool NetworkEnabled() const { return networkEnabled_; }
    int InitPhase() const { return initPhase_; }
    const std::string& InstallDir() const { return installDir_; }
    const std::string& BitmapDir() const { return bitmapDir_; }
    const std::string& SoundDir() const { return soundDir_; }
    const core::ControlSettings& Settings() const { return settings_; }
    core::ControlSettings& Settings() { return settings_; }
    const core::JpegSettings& Jpeg() const { return jpeg_; }
    core::JpegSettings& Jpeg() { return jpeg_; }
    std::vector<std::string>& MessageStore() { return messageStore_; }

    // Shows a modal box (bracketed) and returns the answer.
    platform::Answer MessageBox(const std::string& text, const std::string& caption,
                                platform::Icon icon,
                                platform::Buttons buttons = platform::Buttons::Ok);
    // Plays a WAV file from the sound folder, asynchronously.
    void PlaySound(const std::string& fileName);
    // Shows a network failure and continues in local mode only.
    void NetworkFailure(const std::string& reason, bool serverWording);

private:
    bool StartFirstHalf(StartOutcome& outcome);
    bool StartSecondHalf();
    bool CheckInstallation(StartOutcome& outcome);
    void StartNetwork();
    bool LoadPanelBitmaps(StartOutcome& outcome);
    bool RunTickStep(TickStep step);
    void StartMainTimer();

    Services s_;
    Hooks hooks_;
    SiteRole role_;
    int localMode_ = 1;
    bool networkEnabled_ = false;
    int initPhase_ = 0;
    bool interfaceDetected_ = false;
    std::string installDir_, bitmapDir_, soundDir_;
    core::ControlSettings settings_;
    core::JpegSettings jpeg_;
    std::vector<std::string> messageStore_;
    // What start-up loaded, so that shutdown writes back only that.
    bool messagesLoaded_ = false;
    bool settingsLoaded_ = false;
    bool jpegLoaded_ = false;
    bool roleDecided_ = false;
    bool quitRequested_ = false;
    bool shutDown_ = false;
    bool bracketStoppedTimer_ = false;
    std::time_t lastHousekeeping_ = 0;
};

// Panel bitmaps loaded at start-up after the four patterns and the background, in order.
const std::vector<std::string>& PanelBitmapNames();

}  // namespace app
