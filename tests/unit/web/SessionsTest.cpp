// Logins and sessions by address.
#include "WebFixture.h"
#include "web/Passwords.h"
#include "web/Sessions.h"

namespace web::test {

class SessionsTest : public WebFixture {};

TEST_F(SessionsTest, ScreenNamesAreReadAndFiltered) {
    Set("STRFILTER", "forbiddenTermNum", "1");
    // The filter term "WORD" refuses "Bad_Word9" with -2, so screen-name matching ignores case and
    // finds the term inside the name.
    Set("STRFILTER", "forbiddenTerm1", "WORD");
    struct Case {
        const char* form;
        int result;
        const char* display;
    } cases[] = {
        {"ScreenName=Bad_Word9", -2, ""},
        {"ScreenName=abcdefghijklmnopqrstu", 0, "abcdefghijklmnop"},
        {"ScreenName=Al Smith", 0, "Al"},
        {"ScreenName=abc\nCountry=Germany\nCountryVal=1", 0, "abc-Germany"},
        {"ScreenName=abc\nCountry=New Zealand\nCountryVal=1", 0, "abc-New Zealand"},
        {"ScreenName=abc\nCountry=Select\nCountryVal=1", 0, "abc"},
    };
    for (const Case& c : cases) {
        int r = LoginFrom("10.0.0.1", c.form);
        // Successful logins return a session index, folded to 0 here so the table can compare them
        // with the expected result.
        EXPECT_EQ(r < 0 ? r : 0, c.result) << c.form;
        if (r >= 0) {
            EXPECT_EQ(server->sessions[r].displayName, c.display) << c.form;
        }
    }
    server->settings.allowScreenNameLogin = 0;
    // With screen-name logins disabled, a form that carries a screen name and a username is
    // refused with -4.
    EXPECT_EQ(LoginFrom("10.0.0.2", "ScreenName=x\nUsername=u\nPassword=p"), -4);
}

TEST_F(SessionsTest, TableUsersGetTheirLevelAndTime) {
    Set("PASSWORD", "PasswordNum", "3");
    Set("PASSWORD", "Username1", "seven");
    Set("PASSWORD", "Password1", "pw");
    Set("PASSWORD", "Level1", "7");
    Set("PASSWORD", "Username2", "power");
    // The second password is stored through ProtectPassword, yet its user logs in with the plain
    // text pw2.
    Set("PASSWORD", "Password2", ProtectPassword("pw2"));
    Set("PASSWORD", "Level2", "1");
    Set("PASSWORD", "OpTimeInSec2", "-5");
    Set("PASSWORD", "Username3", "timed");
    Set("PASSWORD", "Password3", "pw3");
    Set("PASSWORD", "Level3", "2");
    Set("PASSWORD", "OpTimeInSec3", "33");
    struct Case {
        const char* form;
        int level, time;
    } cases[] = {
        {"Username=seven\nPassword=pw", 2, 60},
        {"Username=power\nPassword=pw2", 1, 120},
        {"Username=timed\nPassword=pw3", 2, 33},
    };
    int n = 1;
    for (const Case& c : cases) {
        // Each case logs in from its own address, since logins from one address share one session.
        int r = LoginFrom("10.0.0." + std::to_string(n++), c.form);
        ASSERT_GE(r, 0) << c.form;
        EXPECT_EQ(server->sessions[r].level, c.level) << c.form;
        EXPECT_EQ(server->sessions[r].operatingTime, c.time) << c.form;
    }
    // A wrong or an empty password is refused with -1.
    EXPECT_EQ(LoginFrom("10.0.0.9", "Username=power\nPassword=pw"), -1);
    EXPECT_EQ(LoginFrom("10.0.0.9", "Username=seven\nPassword="), -1);
}

TEST_F(SessionsTest, OneSessionPerAddressAndTheTableFills) {
    bool isNew = true;
    int a = LoginFrom("10.0.0.1", "ScreenName=one");
    // A second login with the same name from the same address returns the same session and reports
    // it as not new; a different name reuses the index but counts as new.
    int b = LoginFrom("10.0.0.1", "ScreenName=one", &isNew);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(LoginFrom("10.0.0.1", "ScreenName=two", &isNew), a);
    EXPECT_TRUE(isNew);
    for (int i = 2; i <= 100; ++i)
        ASSERT_GE(LoginFrom("10.0.1." + std::to_string(i), "ScreenName=v"), 0);
    EXPECT_EQ(LoginFrom("10.0.2.1", "ScreenName=late"), -3);
}

TEST_F(SessionsTest, DriverWhoFallsSilentLosesTheSession) {
    int s = LoginFrom("10.0.0.1", "ScreenName=one");
    WebConnection& c = Conn("10.0.0.1", "");
    // The session is marked with driveStart 1 and then left silent.
    server->sessions[s].driveStart = 1;
    clock.AdvanceMs(180'000);
    // At exactly 180 s the session is still found; one second later the lookup fails and the
    // session's address is cleared.
    EXPECT_EQ(FindSession(*server, c), s);
    clock.AdvanceMs(1000);
    EXPECT_EQ(FindSession(*server, c), -1);
    EXPECT_TRUE(server->sessions[s].address.empty());
}

}  // namespace web::test
