// Program texts, the program lists in the profile, program buttons and running programs.
#include <gtest/gtest.h>

#include <cstdio>

#include "rover/UserPrograms.h"
#include "unit/FreshDir.h"

namespace rover {
namespace {

TEST(UserProgramTextTest, ReadAndWrite) {
    const struct {
        std::string text;
        std::array<int, 8> power, duration;
        std::string written;
    } cases[] = {
        {"Spin::A,5/3;B,-5/3;", {5, -5}, {3, 3}, "Spin::a,5/3;b,-5/3;"},
        {"Probe::c/4", {}, {0, 0, 4}, "Probe::"},
        {"NoSeparator a,5/3", {}, {}, "NoSeparator a,5/3::"},
        {"Odd::x7y/2zh,-3;;;g/99999999999",
         {7, 0, 0, 0, 0, 0, 0, -3},
         {2, 0, 0, 0, 0, 0, 2147483647, 0},
         "Odd::a,7/2;h,-3/0;"},
        {"Colons::a::b,2/1", {0, 2}, {0, 1}, "Colons::b,2/1;"},
        {"", {}, {}, "::"},
    };
    for (const auto& c : cases) {
        // Port letters may be upper case and are written in lower case. Ports without power are
        // dropped when writing, so "Probe::c/4" writes only "Probe::".
        const UserProgram p = ParseUserProgram(c.text);
        EXPECT_EQ(p.power, c.power) << c.text;
        EXPECT_EQ(p.duration, c.duration) << c.text;
        // Text without "::" is all name, and a duration too big for an int is capped at
        // 2147483647. Stray letters and empty fields give the arrays shown.
        EXPECT_EQ(FormatUserProgram(p, 8), c.written) << c.text;
    }
}

TEST(UserProgramTextTest, UserCommandsClampPowerAndDuration) {
    const UserProgram turn = ParseUserCommand("Turn::a,9;b/0");
    // Power 9 is capped to 7, and a missing duration becomes 1.
    EXPECT_EQ(turn.power[0], 7);
    EXPECT_EQ(turn.duration[0], 1);
    EXPECT_EQ(turn.power[1], 0);
    // Duration 0 is raised to 1.
    EXPECT_EQ(turn.duration[1], 1);
    const UserProgram bare = ParseUserCommand("Bare");
    // A command with no body runs port A at power 1 for 1.
    EXPECT_EQ(bare.power[0], 1);
    EXPECT_EQ(bare.duration[0], 1);
}

struct RecordingRcxControl;

class UserProgramsTest : public ::testing::Test {
protected:
    UserProgramsTest() : profile(Path()), rover(clock), programs(profile, rover, clock) {
        // The rover's program list is programs.List() and its runner is RunUserProgram, so
        // starting a program code goes through UserPrograms.
        rover.SetPrograms(&programs.List(),
                          [this](const std::string& n) { programs.RunUserProgram(n); });
        programs.SetAlerts({&ui, {}});
    }
    static std::string Path() {
        // Each fixture gets a fresh directory, so the profile starts empty.
        return (unit_testing::FreshDir("user-programs") / "sandpiper.ini").string();
    }
    void Use(InterfaceKind kind) { rover.State().interfaceKind = kind; }
    platform::ManualClock clock;
    platform::ScriptedUi ui;
    core::Profile profile;
    Rover rover;
    UserPrograms programs;
};

TEST_F(UserProgramsTest, RcxListStartsWithSlotsAndDeleteRenumbersKeys) {
    Use(InterfaceKind::Rcx);
    programs.SetRcxProgramOnTime(20);
    profile.WriteInt(kCommandSection, "NumUserPrograms", 3);
    profile.WriteString(kCommandSection, "UserProgram01", "One::a,1/1;");
    profile.WriteString(kCommandSection, "UserProgram03", "Three::a,3/3;");
    // The RCX list holds five slot entries, indices 0 to 4, before the three stored programs,
    // eight names in all.
    ASSERT_TRUE(programs.LoadUserPrograms());
    ASSERT_EQ(programs.Names().size(), 8u);
    EXPECT_EQ(programs.Names()[0], "Program 1 on RCX");
    // A slot entry's eighth duration holds the on-time set above.
    EXPECT_EQ(programs.List()[4].duration[7], 20);
    // Key 02 is missing, so that entry becomes a placeholder named after its list index.
    EXPECT_EQ(programs.Names()[6], "unknown command 6");
    EXPECT_FALSE(programs.Delete(2));
    EXPECT_EQ(ui.Shown().back().text, kCannotDeleteSlot);
    // Deleting the placeholder rewrites the keys without gaps: Three moves from 03 to 02, and the
    // count drops to 2.
    ASSERT_TRUE(programs.Delete(6));
    EXPECT_EQ(profile.GetInt(kCommandSection, "NumUserPrograms", -1), 2);
    EXPECT_EQ(profile.GetString(kCommandSection, "UserProgram02"), "Three::a,3/3;");
    EXPECT_FALSE(profile.HasKey(kCommandSection, "UserProgram03"));
}

TEST_F(UserProgramsTest, ButtonsFollowDeleteAndAdd) {
    Use(InterfaceKind::InterfaceB);
    profile.WriteInt(kDactaSection, "NumUserPrograms", 9);
    for (int i = 1; i <= 9; ++i)
        profile.WriteString(kDactaSection, "UserProgram0" + std::to_string(i),
                            "P" + std::to_string(i) + "::a,1/1;");
    const ProgramButtonSet start{3, 6, -1, 7, 2};
    for (int i = 0; i < 5; ++i)
        profile.WriteInt(kDactaSection, "ProgramButton" + std::to_string(i + 1), start[i]);
    ASSERT_TRUE(programs.LoadUserPrograms());
    programs.LoadProgramButtons();
    EXPECT_EQ(programs.Buttons(1), start);

    programs.Delete(6);
    // The button on the deleted program becomes -1, the button on 7 moves down to 6, and lower
    // indices stay.
    EXPECT_EQ(programs.Buttons(1), (ProgramButtonSet{3, -1, -1, 6, 2}));
    // The new buttons are written back to the profile at once.
    EXPECT_EQ(profile.GetInt(kDactaSection, "ProgramButton4", 0), 6);

    programs.Buttons(1) = start;
    UserProgram added = ParseUserProgram("New::a,2/2;");
    // Adding after index 3 returns the new index 4. Indices from 4 up shift by one, and the first
    // empty button takes the new program.
    EXPECT_EQ(programs.Add(3, added), 4);
    EXPECT_EQ(programs.Buttons(1), (ProgramButtonSet{3, 7, 4, 8, 2}));
    EXPECT_EQ(programs.Names()[4], "New");
}

TEST_F(UserProgramsTest, ButtonsBeyondTheListAndHugeCountsAreSafe) {
    Use(InterfaceKind::InterfaceB);
    profile.WriteInt(kDactaSection, "NumUserPrograms", 2000000000);
    profile.WriteInt(kDactaSection, "ProgramButton1", 5000);
    profile.WriteInt(kDactaSection, "CurrUserProgram", -4);
    ASSERT_TRUE(programs.LoadUserPrograms());
    // A huge count is capped at kMaxUserPrograms, and a negative current program becomes 0.
    EXPECT_EQ(programs.List().size(), static_cast<std::size_t>(kMaxUserPrograms));
    EXPECT_EQ(programs.CurrUserProgram(), 0);
    programs.LoadProgramButtons();
    // A button beyond the list becomes -1, while the unset second button reads 1.
    EXPECT_EQ(programs.Buttons(1)[0], -1);
    EXPECT_EQ(programs.Buttons(1)[1], 1);
}

TEST_F(UserProgramsTest, RunningAnRcxSlotLeavesTheMoveIdle) {
    Use(InterfaceKind::Rcx);
    ASSERT_TRUE(programs.LoadUserPrograms());
    rover.StartMove(kFirstProgramCode + 2);
    // Starting an RCX slot entry does not start a move on the rover.
    EXPECT_EQ(rover.State().currentMove, Idle);
}

TEST_F(UserProgramsTest, RequestsGoToTheLinkInRemoteMode) {
    Use(InterfaceKind::InterfaceB);
    profile.WriteInt(kDactaSection, "NumUserPrograms", 1);
    profile.WriteString(kDactaSection, "UserProgram01", "Go::a,3/2;");
    ASSERT_TRUE(programs.LoadUserPrograms());
    int mode = 0;
    std::string remote;
    // Mode 0 sends requests to the remote callback and starts nothing here; mode 1 runs them
    // locally.
    programs.SetLocalMode([&mode] { return mode; });
    programs.SetRemoteRequest([&remote](const std::string& n) { remote = n; });
    programs.RequestUserProgram("Go");
    EXPECT_EQ(remote, "Go");
    EXPECT_EQ(rover.State().currentMove, Idle);
    mode = 1;
    programs.RequestUserProgram("Go");
    EXPECT_EQ(rover.State().currentMove, kFirstProgramCode);
    programs.RequestUserProgram("");
    // An empty name keeps the previous pending program.
    EXPECT_EQ(programs.PendingProgram(), "Go");
}

TEST_F(UserProgramsTest, AddModifyDialogChecks) {
    Use(InterfaceKind::Rcx);
    ASSERT_TRUE(programs.LoadUserPrograms());
    using R = UserPrograms::DialogResult;
    UserProgram p = ParseUserProgram("::a,3/0;d,5/5;");
    // A missing name, or a name that matches a slot, keeps the dialog open with a message.
    EXPECT_EQ(programs.CheckAddModify(p, ""), R::Stay);
    EXPECT_EQ(ui.Shown().back().text, kGiveName);
    p.name = "Program 2 on RCX";
    EXPECT_EQ(programs.CheckAddModify(p, ""), R::Stay);
    EXPECT_EQ(ui.Shown().back().text, kDuplicateName);
    p.name = "Fresh";
    // Port D does not exist on the RCX, and port A has no duration.
    ui.QueueAnswer(platform::Answer::No);
    // Answering No to the warning discards the program.
    EXPECT_EQ(programs.CheckAddModify(p, ""), R::Discard);
    EXPECT_EQ(ui.Shown().back().text, kNoMotorsWarning);
    p.duration[0] = 2;
    // Once port A has a duration, the program passes and is saved.
    EXPECT_EQ(programs.CheckAddModify(p, ""), R::Save);
    // Leading spaces are skipped and trailing junk is ignored. Text starting with a non-digit, or
    // empty text, gives no number.
    EXPECT_EQ(UserPrograms::ReadFieldNumber(" -4x"), -4);
    EXPECT_EQ(UserPrograms::ReadFieldNumber("x4"), std::nullopt);
    EXPECT_EQ(UserPrograms::ReadFieldNumber(""), std::nullopt);
}

TEST_F(UserProgramsTest, DialogRefusedWithoutInterface) {
    const std::int64_t before = clock.NowMs();
    EXPECT_FALSE(programs.CanOpenDialog());
    // The refusal waits 200 ms before showing the message.
    EXPECT_EQ(clock.NowMs() - before, 200);
    EXPECT_EQ(ui.Shown().back().text, kNoProgramming);
}

}  // namespace
}  // namespace rover
