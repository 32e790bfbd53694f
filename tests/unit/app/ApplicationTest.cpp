// The program's life on a manual clock: start-up outcomes, the main tick's order and pace,
// the modal bracket, and a shutdown that writes back exactly what start-up loaded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/Application.h"
#include "app/SiteRole.h"
#include "core/ControlView.h"
#include "core/Profile.h"
#include "platform/ManualEventLoop.h"
#include "unit/FreshDir.h"

namespace {

using app::StartOutcome;
using app::TickStep;

// Writes a 54-byte file that starts with the bitmap signature "BM" and is otherwise zero, which is
// enough for start-up to find and open each bitmap it looks for.
void WriteBmp(const std::string& path) {
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    std::ofstream(path, std::ios::binary) << bytes;
}

// Records whether the main tick's timer was running while each box was up.
class RecordingUi final : public platform::Ui {
public:
    explicit RecordingUi(platform::EventLoop& loop) : loop_(loop) {}
    bool IsInteractive() const override { return true; }
    std::vector<std::string> texts;
    std::vector<bool> timerRunning;

protected:
    // Records the box's text and whether the main tick's timer was running at that moment, then
    // answers at once with platform::SafeAnswer, so a test never waits on a user.
    platform::Answer ShowMessageBox(const platform::MessageBoxRequest& r) override {
        texts.push_back(r.text);
        timerRunning.push_back(loop_.IsTimerRunning(app::kMainTimerId));
        return platform::SafeAnswer(r);
    }
    // Every file dialog is cancelled.
    std::optional<std::string> ShowFileDialog(const platform::FileDialogRequest&) override {
        return std::nullopt;
    }

private:
    platform::EventLoop& loop_;
};

class ApplicationTest : public ::testing::Test {
protected:
    // Builds a complete install in a new folder: res with pattern1 to pattern4, dcontrol, econtrol
    // and every panel bitmap, an empty sound folder, and a profile whose RootDir points here;
    // FatalStartupFaults then breaks one piece at a time.
    void SetUp() override {
        dir_ = unit_testing::FreshDir("app").string();
        ::mkdir((dir_ + "/res").c_str(), 0755);
        ::mkdir((dir_ + "/sound").c_str(), 0755);
        for (int i = 1; i <= 4; ++i) WriteBmp(dir_ + "/res/pattern" + std::to_string(i) + ".bmp");
        WriteBmp(dir_ + "/res/dcontrol.bmp");
        WriteBmp(dir_ + "/res/econtrol.bmp");
        for (const auto& name : app::PanelBitmapNames()) WriteBmp(dir_ + "/res/" + name);
        // The settings file lives inside the test's folder, so TearDown removes it with everything
        // else.
        profile_ = std::make_unique<core::Profile>(dir_ + "/sandpiper.ini");
        profile_->WriteString("SANDPIPER", "RootDir", dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Earth_site=0 makes start-up take the station role (EarthSiteTickLeavesOutStationSteps shows
    // that an empty profile gives the Earth site); remotePort is stored as Remote_port.
    void MakeStation(int remotePort = 0) {
        profile_->WriteInt("SANDPIPER", "Earth_site", 0);
        profile_->WriteInt("SANDPIPER", "Remote_port", remotePort);
    }
    // The Application is built on first use, from the fixture's fakes and the current profile, so
    // a test can write settings and set hooks before it exists; resetting app_ makes the next call
    // build a new one.
    app::Application& App() {
        if (!app_)
            app_ = std::make_unique<app::Application>(
                app::Services{loop_, clock_, ui_, sound_, view_, *profile_});
        return *app_;
    }
    // Every tick step appends its name to the trace.
    void RecordTicks() {
        static const char* names[] = {
            "MoveTiming",   "ClickHighlight", "InterfaceBSensors", "RcxSensors",   "Stopwatch",
            "TrackInput",   "Paint",          "LinkConnect",       "LinkLiveness", "LinkServer",
            "Housekeeping", "Camera",         "LinkClient"};
        // names is indexed by TickStep, so its order and its 13 entries must match the enum; each
        // hook returns true, which lets the tick carry on (APaintFailureEndsTheProgram shows that
        // false ends the program).
        for (int i = 0; i < static_cast<int>(TickStep::Count); ++i)
            App().GetHooks().tick[i] = [this, i] {
                trace_.push_back(names[i]);
                return true;
            };
    }

    std::string dir_;
    platform::ManualClock clock_;
    platform::ManualEventLoop loop_{clock_};
    RecordingUi ui_{loop_};
    platform::SilentSound sound_;
    core::HeadlessControlView view_;
    std::unique_ptr<core::Profile> profile_;
    std::unique_ptr<app::Application> app_;
    std::vector<std::string> trace_;
};

TEST_F(ApplicationTest, SiteRoleDecision) {
    struct Case {
        const char* principal;  // nullptr: key absent
        const char* earthSite;
        const char* status;
        bool earth, stationClient;
        const char* principalAfter;
        const char* statusAfter;
        bool earthKeyAfter;
    } cases[] = {
        {nullptr, nullptr, nullptr, true, false, "127.0.0.1", "1", false},
        {"", "0", nullptr, false, false, "", nullptr, true},
        {"", "0", "1", false, true, "", "1", true},
        {"mars.example", "0", nullptr, true, false, "mars.example", "1", false},
        {"", "1", "2", true, false, "127.0.0.1", "2", true},
        {"", "7", "0", true, false, "127.0.0.1", "1", true},
    };
    for (const auto& c : cases) {
        profile_->RemoveSection("SANDPIPER");
        profile_->RemoveSection("ADDRESS");
        if (c.principal) profile_->WriteString("ADDRESS", "PrincipalAddress", c.principal);
        if (c.earthSite) profile_->WriteString("SANDPIPER", "Earth_site", c.earthSite);
        if (c.status) profile_->WriteString("SANDPIPER", "ConnectionStatus", c.status);
        app::SiteRole role = app::DecideSiteRole(*profile_);
        // Failures are labelled principal/earthSite/status, with "-" for a key that was left out.
        SCOPED_TRACE(std::string(c.principal ? c.principal : "-") + "/" +
                     (c.earthSite ? c.earthSite : "-") + "/" + (c.status ? c.status : "-"));
        EXPECT_EQ(role.earthSite, c.earth);
        EXPECT_EQ(role.stationClient, c.stationClient);
        EXPECT_EQ(profile_->GetString("ADDRESS", "PrincipalAddress"), c.principalAfter);
        EXPECT_EQ(profile_->HasKey("SANDPIPER", "ConnectionStatus"), c.statusAfter != nullptr);
        if (c.statusAfter) {
            EXPECT_EQ(profile_->GetString("SANDPIPER", "ConnectionStatus"), c.statusAfter);
        }
        EXPECT_EQ(profile_->HasKey("SANDPIPER", "Earth_site"), c.earthKeyAfter);
    }
}

// Each fault is checked on a fresh install; missing folders and a missing pattern bitmap give
// Exit1, a missing panel bitmap gives Quit, and every last box ends with the termination notice.
TEST_F(ApplicationTest, FatalStartupFaults) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
        StartOutcome outcome;
        std::string message;
    } cases[] = {
        {"install folder",
         [&](const std::string& d) { profile_->WriteString("SANDPIPER", "RootDir", d + "/gone"); },
         StartOutcome::Exit1, "Could not find install directory"},
        {"bitmap folder", [](const std::string& d) { std::filesystem::remove_all(d + "/res"); },
         StartOutcome::Exit1, "Could not find bitmap directory"},
        {"pattern", [](const std::string& d) { ::unlink((d + "/res/pattern4.bmp").c_str()); },
         StartOutcome::Exit1, "Could not open bitmap file"},
        {"panel bitmap", [](const std::string& d) { ::unlink((d + "/res/user_b.bmp").c_str()); },
         StartOutcome::Quit, "Could not open bitmap file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown then SetUp gives each case a new folder and profile, so one case's damage never
        // reaches the next.
        TearDown();
        SetUp();
        // The previous Application was built on the profile SetUp just replaced, so it is dropped
        // and App() builds a new one.
        app_.reset();
        ui_.texts.clear();
        MakeStation();
        c.damage(dir_);
        EXPECT_EQ(App().Start(), c.outcome);
        ASSERT_FALSE(ui_.texts.empty());
        EXPECT_NE(ui_.texts.back().find(c.message), std::string::npos) << ui_.texts.back();
        EXPECT_NE(ui_.texts.back().find("Program will terminate now."), std::string::npos);
    }
}

// A missing sound folder is only a warning: exactly one box is shown and start-up still reaches
// Running.
TEST_F(ApplicationTest, MissingSoundFolderWarnsAndRuns) {
    MakeStation();
    ::rmdir((dir_ + "/sound").c_str());
    EXPECT_EQ(App().Start(), StartOutcome::Running);
    ASSERT_EQ(ui_.texts.size(), 1u);
    EXPECT_EQ(ui_.texts[0], "Could not find sound directory " + dir_ +
                                "/sound!\nReinstall program or move back missing files, "
                                "otherwise you will not hear the sounds!");
}

// The main tick runs every 100 ms, so one advance gives a single pass; Housekeeping is absent
// because 6 s have not passed, and LinkClient only appears once SetLocalMode(0) has been called.
TEST_F(ApplicationTest, MainTickRunsItsStepsInOrder) {
    MakeStation(1);
    RecordTicks();
    ASSERT_EQ(App().Start(), StartOutcome::Running);
    loop_.AdvanceMs(clock_, 100);
    EXPECT_EQ(trace_,
              (std::vector<std::string>{"MoveTiming", "ClickHighlight", "InterfaceBSensors",
                                        "RcxSensors", "Stopwatch", "TrackInput", "Paint",
                                        "LinkConnect", "LinkLiveness", "LinkServer", "Camera"}));
    trace_.clear();
    App().SetLocalMode(0);
    loop_.AdvanceMs(clock_, 100);
    EXPECT_EQ(trace_.back(), "LinkClient");
}

// No MakeStation, so the empty profile gives the Earth site; 10,000 ms at one tick per 100 ms is
// the 100 MoveTiming entries checked below.
TEST_F(ApplicationTest, EarthSiteTickLeavesOutStationSteps) {
    RecordTicks();
    ASSERT_EQ(App().Start(), StartOutcome::Running);
    ASSERT_TRUE(App().EarthSite());
    loop_.AdvanceMs(clock_, 10'000);
    for (const char* stationOnly :
         {"InterfaceBSensors", "RcxSensors", "LinkServer", "Housekeeping", "Camera"})
        EXPECT_EQ(std::count(trace_.begin(), trace_.end(), stationOnly), 0) << stationOnly;
    EXPECT_EQ(std::count(trace_.begin(), trace_.end(), "MoveTiming"), 100);
}

TEST_F(ApplicationTest, HousekeepingRunsWhenMoreThanSixSecondsHavePassed) {
    MakeStation();
    std::vector<std::int64_t> at;
    App().GetHooks().Tick(TickStep::Housekeeping) = [&] {
        at.push_back(clock_.NowMs());
        return true;
    };
    // Rounding down puts the start on a whole second (e.g. 12345 becomes 12000), so the expected
    // run times are exact multiples of 1000 after it; within 20 s there are two runs, since a
    // third would be due at start + 21000.
    const std::int64_t start = (clock_.NowMs() / 1000) * 1000;  // a whole second
    clock_.SetMs(start);
    ASSERT_EQ(App().Start(), StartOutcome::Running);
    loop_.AdvanceMs(clock_, 20'000);
    // 7 whole seconds after the start is the first time "more than 6 s" holds, then every 7 s.
    EXPECT_EQ(at, (std::vector<std::int64_t>{start + 7000, start + 14000}));
}

// A Paint step that returns false makes the first tick ask the loop to quit.
TEST_F(ApplicationTest, APaintFailureEndsTheProgram) {
    MakeStation();
    App().GetHooks().Tick(TickStep::Paint) = [] { return false; };
    ASSERT_EQ(App().Start(), StartOutcome::Running);
    loop_.AdvanceMs(clock_, 100);
    EXPECT_TRUE(loop_.QuitRequested());
}

// The box saw the timer stopped, and it is running again once the box has closed.
TEST_F(ApplicationTest, ModalBoxesStopTheMainTickWhileTheyAreUp) {
    MakeStation();
    ASSERT_EQ(App().Start(), StartOutcome::Running);
    App().MessageBox("text", "caption", platform::Icon::Information);
    ASSERT_EQ(ui_.timerRunning.size(), 1u);
    EXPECT_FALSE(ui_.timerRunning[0]);
    EXPECT_TRUE(loop_.IsTimerRunning(app::kMainTimerId));
}

// With no timer the program still runs, but only in local mode: networking is off and the last box
// says so.
TEST_F(ApplicationTest, RefusedTimerLeavesLocalModeOnly) {
    MakeStation();
    loop_.RefuseTimers(true);
    EXPECT_EQ(App().Start(), StartOutcome::Running);
    EXPECT_FALSE(App().NetworkEnabled());
    ASSERT_FALSE(ui_.texts.empty());
    EXPECT_EQ(ui_.texts.back(),
              "No timer is available.  Please check.\nYour program will operate in local mode "
              "only.\nNo incoming or outgoing Internet connection is available.");
}

// Shutdown writes back the values start-up read: Power 9 was read as 7; the missing Distance is
// written as 1; the messages "first" and "third" (the gap at Message001 is skipped) are stored
// again as Message000 and Message001 with Nummsg 2, and Message002 is removed; JPEG_Quality is
// written as 90.
TEST_F(ApplicationTest, ShutdownWritesBackWhatStartupLoaded) {
    MakeStation();
    profile_->WriteString("SANDPIPER", "Power", "9");
    profile_->WriteString("MESSAGE", "Nummsg", "3");
    profile_->WriteString("MESSAGE", "Message000", "first");
    profile_->WriteString("MESSAGE", "Message002", "third");
    ASSERT_EQ(App().Start(), StartOutcome::Running);
    App().Shutdown();
    EXPECT_EQ(profile_->GetString("SANDPIPER", "Power"), "7");
    EXPECT_EQ(profile_->GetString("SANDPIPER", "Distance"), "1");
    EXPECT_EQ(profile_->GetInt("MESSAGE", "Nummsg", 0), 2);
    EXPECT_EQ(profile_->GetString("MESSAGE", "Message001"), "third");
    EXPECT_FALSE(profile_->HasKey("MESSAGE", "Message002"));
    EXPECT_EQ(profile_->GetInt("JPEG", "JPEG_Quality", 0), 90);
}

// The web server hook fails, so start-up quits before reading the settings; Shutdown then writes
// none of them, and Nummsg stays 1 even though its only message is empty.
TEST_F(ApplicationTest, QuitDuringStartupWritesBackNothingUnread) {
    MakeStation();
    profile_->WriteString("MESSAGE", "Nummsg", "1");
    profile_->WriteString("MESSAGE", "Message000", "");
    App().GetHooks().startWebServer = [] { return false; };
    EXPECT_EQ(App().Start(), StartOutcome::Quit);
    App().Shutdown();
    EXPECT_FALSE(profile_->HasKey("SANDPIPER", "Power"));
    EXPECT_FALSE(profile_->HasKey("JPEG", "JPEG_Quality"));
    EXPECT_EQ(profile_->GetInt("MESSAGE", "Nummsg", -1), 1);  // untouched
}

// A Greeting of 1 shows the greeting once and clears the flag; the greeting takes the first four
// message lines, with GreetingLine3's value as the fourth, and the stored message follows at index
// 4.
TEST_F(ApplicationTest, GreetingIsShownOnceBeforeTheStoredMessages) {
    MakeStation();
    profile_->WriteInt("MESSAGE", "Greeting", 1);
    profile_->WriteString("MESSAGE", "GreetingLine3", "https://example.org/");
    profile_->WriteString("MESSAGE", "Nummsg", "1");
    profile_->WriteString("MESSAGE", "Message000", "stored");
    ASSERT_EQ(App().Start(), StartOutcome::Running);
    EXPECT_EQ(profile_->GetInt("MESSAGE", "Greeting", 1), 0);
    ASSERT_EQ(view_.Messages().size(), 5u);
    EXPECT_EQ(view_.Messages()[0], "Greetings from The Orbital League.");
    EXPECT_EQ(view_.Messages()[3], "https://example.org/");
    EXPECT_EQ(view_.Messages()[4], "stored");
    EXPECT_EQ(view_.Caption(), "Sand Piper Sand Piper - SP GUI");
}

}  // namespace
