// The settings store: reading rules, writing rules, lists, atomic replacement, threads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/ControlSettings.h"
#include "core/Profile.h"
#include "unit/FreshDir.h"

namespace {

// Each test gets its own folder, so tests that run side by side never share a settings file.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = unit_testing::FreshDir("profile").string();
        path_ = dir_ + "/sandpiper.ini";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string ReadFile() {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string dir_, path_;
};

// An optional '-' followed by digits is read up to the first non-digit ("12abc" gives 12); '+',
// hex and a doubled sign give 0, and values out of range clamp to INT_MAX or INT_MIN.
TEST(ProfileParseInt, FollowsTheLeadingNumberRule) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"-1", -1},
        {"7 seconds", 7},
        {"x", 0},
        {"", 0},
        {"+5", 0},
        {"0x10", 0},
        {"--3", 0},
        {"-", 0},
        {"12abc", 12},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(core::Profile::ParseInt(c.text), c.value) << c.text;
}

TEST_F(ProfileTest, MissingFileReadsDefaults) {
    core::Profile p(path_);
    EXPECT_EQ(p.GetInt("SANDPIPER", "Power", 7), 7);
    EXPECT_EQ(p.GetString("ADDRESS", "PrincipalAddress"), "");
    EXPECT_EQ(p.GetString("ADDRESS", "PrincipalAddress", "x"), "x");
    EXPECT_FALSE(p.HasKey("SANDPIPER", "Power"));
}

// Section and key names match in any case; writing to a key that already exists rewrites it in
// place, keeping the file's spelling.
TEST_F(ProfileTest, NamesMatchWithoutRegardToCase) {
    WriteFile("[MESSAGE]\nGreeting=1\n");
    core::Profile p(path_);
    EXPECT_TRUE(p.WriteInt("Message", "greeting", 0));
    EXPECT_EQ(p.GetInt("MESSAGE", "Greeting", 5), 0);
    EXPECT_EQ(ReadFile(), "[MESSAGE]\nGreeting=0\n");  // the key keeps its spelling, no copy
}

// The store keeps any integer; range checks belong to ReadControlSettings, which falls back to
// distance 1, angle 1 and power 7; e.g. Distance 30 and 0 both read as 1 while 25 is kept, and
// Power 9, 0 or "x" read as 7 while 3 is kept.
TEST_F(ProfileTest, ValuesRoundTripAndRangesAreTheReadersJob) {
    core::Profile p(path_);
    p.WriteInt("SANDPIPER", "LegoInterface", -1);
    EXPECT_EQ(p.GetString("SANDPIPER", "LegoInterface"), "-1");
    EXPECT_EQ(p.GetInt("SANDPIPER", "LegoInterface", 0), -1);

    struct Case {
        const char* key;
        const char* stored;
        int distance, angle, power;
    } cases[] = {{"Distance", "30", 1, 1, 7},  {"Distance", "0", 1, 1, 7},
                 {"Distance", "25", 25, 1, 7}, {"Power", "9", 1, 1, 7},
                 {"Power", "0", 1, 1, 7},      {"Power", "x", 1, 1, 7},
                 {"Power", "3", 1, 1, 3},      {"Angle", "-4", 1, 1, 7}};
    for (const auto& c : cases) {
        p.RemoveSection("SANDPIPER");
        p.WriteString("SANDPIPER", c.key, c.stored);
        auto s = core::ReadControlSettings(p);
        EXPECT_EQ(s.distance, c.distance) << c.key << "=" << c.stored;
        EXPECT_EQ(s.angle, c.angle) << c.key << "=" << c.stored;
        EXPECT_EQ(s.power, c.power) << c.key << "=" << c.stored;
    }
}

// A nullopt value removes the key; RemoveSection matches "jpeg" to [JPEG], and the comment and the
// blank line before the removed section stay.
TEST_F(ProfileTest, RemovingKeysAndSections) {
    WriteFile("; comment kept\n[SANDPIPER]\nEarth_site=0\nPower=3\n\n[JPEG]\nJPEG_Quality=80\n");
    core::Profile p(path_);
    p.WriteString("SANDPIPER", "Earth_site", std::nullopt);
    EXPECT_EQ(p.GetInt("SANDPIPER", "Earth_site", 1), 1);  // reads its default again
    EXPECT_EQ(p.GetInt("SANDPIPER", "Power", 7), 3);
    p.RemoveSection("jpeg");
    EXPECT_FALSE(p.HasKey("JPEG", "JPEG_Quality"));
    EXPECT_EQ(ReadFile(), "; comment kept\n[SANDPIPER]\nPower=3\n\n");
}

// Line breaks in a value become spaces ("\r\n" becomes two), so the text stays on its key's line
// and no [PASSWORD] section appears; names with '=', a line break, ']' or an empty section are
// refused, leaving only the header and one key line.
TEST_F(ProfileTest, AValueCannotAddLinesOrSections) {
    core::Profile p(path_);
    EXPECT_TRUE(p.WriteString("MESSAGE", "Message000", "hi\n[PASSWORD]\r\nPasswordNum=9"));
    EXPECT_EQ(p.GetString("MESSAGE", "Message000"), "hi [PASSWORD]  PasswordNum=9");
    EXPECT_FALSE(p.HasKey("PASSWORD", "PasswordNum"));
    // Names that would break the file's structure are refused.
    EXPECT_FALSE(p.WriteString("MESSAGE", "a=b", "x"));
    EXPECT_FALSE(p.WriteString("MESSAGE", "k\nx", "x"));
    EXPECT_FALSE(p.WriteString("MES]SAGE", "k", "x"));
    EXPECT_FALSE(p.WriteString("", "k", "x"));
    const std::string text = ReadFile();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST_F(ProfileTest, GarbageAndBinaryLinesAreKeptAndIgnored) {
    // The explicit length of 49 keeps the leading NUL byte and every byte after it; the first 41
    // bytes run up to and including the real "[SANDPIPER]" line, which must come back unchanged
    // after a write.
    std::string garbage("\x00\xff\xfe junk\n[SANDPIPER\n=novalue\n[SANDPIPER]\nPower=5\n", 49);
    WriteFile(garbage + std::string(200000, 'A') + "\n");
    core::Profile p(path_);
    EXPECT_EQ(p.GetInt("SANDPIPER", "Power", 7), 5);
    p.WriteInt("SANDPIPER", "Angle", 2);
    EXPECT_EQ(ReadFile().substr(0, 41), garbage.substr(0, 41));
    EXPECT_EQ(p.GetInt("SANDPIPER", "Angle", 1), 2);
}

// Nummsg 4 with Message001 missing and Message002 empty reads as {"a", "d"}; writing renumbers
// them without gaps, sets Nummsg to 2 and removes the stale Message002 and Message003.
TEST_F(ProfileTest, ListsReadMissingElementsAsEmptyAndShrinkCleanly) {
    WriteFile("[MESSAGE]\nNummsg=4\nMessage000=a\nMessage002=\nMessage003=d\n");
    core::Profile p(path_);
    EXPECT_EQ(core::ReadStoredMessages(p), (std::vector<std::string>{"a", "d"}));
    core::WriteStoredMessages(p, {"a", "d"});
    EXPECT_EQ(ReadFile(), "[MESSAGE]\nNummsg=2\nMessage000=a\nMessage001=d\n");
}

// Only the first 2500 of 3000 messages are read; writing them back sets Nummsg to 2500 and removes
// every key from Message2500 on.
TEST_F(ProfileTest, StoredMessagesAreLimited) {
    std::string text = "[MESSAGE]\nNummsg=3000\n";
    for (int i = 0; i < 3000; ++i)
        text += core::StoredMessageKey(i) + "=m" + std::to_string(i) + "\n";
    WriteFile(text);
    core::Profile p(path_);
    auto messages = core::ReadStoredMessages(p);
    ASSERT_EQ(messages.size(), 2500u);
    EXPECT_EQ(messages.back(), "m2499");
    core::WriteStoredMessages(p, messages);
    EXPECT_EQ(p.GetInt("MESSAGE", "Nummsg", 0), 2500);
    EXPECT_FALSE(p.HasKey("MESSAGE", "Message2500"));
    EXPECT_FALSE(p.HasKey("MESSAGE", "Message2999"));
}

// Repeated reads of an unchanged file leave ParseCount as it was, while a file replaced by rename
// is seen by the very next read.
TEST_F(ProfileTest, ReadsFollowTheFileAndParseOnlyWhenItChanges) {
    WriteFile("[SANDPIPER]\nPower=3\n");
    core::Profile p(path_);
    EXPECT_EQ(p.GetInt("SANDPIPER", "Power", 7), 3);
    const auto parses = p.ParseCount();
    for (int i = 0; i < 100; ++i) p.GetInt("SANDPIPER", "Power", 7);
    EXPECT_EQ(p.ParseCount(), parses);
    // Another writer replaces the file: the next read sees it.
    std::ofstream(path_ + ".new") << "[SANDPIPER]\nPower=4\n";
    ::rename((path_ + ".new").c_str(), path_.c_str());
    EXPECT_EQ(p.GetInt("SANDPIPER", "Power", 7), 4);
}

// A new file is created with mode 0600, and a later write keeps the mode the file has at that
// time, here 0640.
TEST_F(ProfileTest, WritesKeepPermissionsAndNewFilesArePrivate) {
    core::Profile p(path_);
    p.WriteInt("SANDPIPER", "Power", 3);
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::chmod(path_.c_str(), 0640);
    p.WriteInt("SANDPIPER", "Power", 4);
    ::stat(path_.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// With the folder missing the write fails, the sink is told once, and reads still return the
// default.
TEST_F(ProfileTest, AFailedWriteIsReportedToTheSinkAndChangesNothing) {
    core::Profile p(dir_ + "/missing-folder/sandpiper.ini");
    int reported = 0;
    p.SetWriteFailureSink([&](const std::string&, int) { ++reported; });
    EXPECT_FALSE(p.WriteInt("SANDPIPER", "Power", 3));
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(p.GetInt("SANDPIPER", "Power", 7), 7);
}

// Two Profile objects share one file while four threads each write 25 keys to their own section;
// all 100 keys survive, so neither object may write back a stale copy over the other's changes.
TEST_F(ProfileTest, ConcurrentWritersLoseNothing) {
    core::Profile a(path_), b(path_);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            core::Profile& p = t % 2 ? a : b;
            for (int i = 0; i < 25; ++i) {
                p.WriteInt("T" + std::to_string(t), "K" + std::to_string(i), i);
                p.GetInt("T0", "K0", 0);
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(a.GetInt("T" + std::to_string(t), "K" + std::to_string(i), -1), i);
}

// A writer killed at any moment leaves the old file or the new one, never a mixture.
TEST_F(ProfileTest, ACrashDuringAWriteLeavesTheOldOrTheNewFile) {
    // The 50,000-byte values make each write long enough to be interrupted partway through.
    const std::string oldText = "[A]\nValue=" + std::string(50000, 'o') + "\n";
    const std::string newText = "[A]\nValue=" + std::string(50000, 'n') + "\n";
    for (int round = 0; round < 20; ++round) {
        WriteFile(oldText);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child alternates the two values forever and never returns; SIGKILL, sent after 1 ms
        // plus 0.7 ms per round (up to 14.3 ms in round 19), is the only thing that ends it.
        if (pid == 0) {
            core::Profile p(path_);
            for (;;) {
                p.WriteString("A", "Value", std::string(50000, 'n'));
                p.WriteString("A", "Value", std::string(50000, 'o'));
            }
        }
        ::usleep(1000 + round * 700);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // The file must equal the old or the new text exactly; any other content means a write was
        // cut off partway.
        const std::string now = ReadFile();
        EXPECT_TRUE(now == oldText || now == newText) << "torn file of " << now.size() << " bytes";
    }
}

}  // namespace
