// Turns, precedence and waiting texts of the login queue, on the manual clock.
#include "WebFixture.h"
#include "web/LoginQueue.h"

namespace web::test {

// Adds two helpers for queue tests on top of the shared web fixture.
class LoginQueueTest : public WebFixture {
protected:
    // Logs a screen-name visitor in from address and returns the session.
    int Visitor(const std::string& address, const std::string& name) {
        const int s = LoginFrom(address, "ScreenName=" + name);
        EXPECT_GE(s, 0);
        return s;
    }
    // Returns a reference into the server's session table, so a test can set a session's level or
    // operating time before asking the queue about it.
    WebSession& S(int i) { return server->sessions[i]; }
};

TEST_F(LoginQueueTest, QueueSwapsDriversWhenTurnEnds) {
    const int first = Visitor("10.0.0.1", "first");
    // The first visitor arrives at an empty queue and is told it may drive.
    EXPECT_EQ(GetDriveStatus(*server, first), MayDrive);
    clock.AdvanceMs(1000);
    const int second = Visitor("10.0.0.2", "second");
    EXPECT_EQ(GetDriveStatus(*server, second), Waiting);
    // The wait is the first driver's 60 s turn less the 1 s already used, and the expected text
    // keeps its trailing space.
    EXPECT_EQ(EstimateWaitForSession(*server, second), "59 second(s) ");
    EXPECT_EQ(RemainingDriveTime(*server, first), "59 second(s) ");

    clock.AdvanceMs(60'000);  // the first operator's 60 s are over
    EXPECT_EQ(GetDriveStatus(*server, second), MayDrive);
    // The test treats a driveStart above 1 as a running turn, and expects the finished driver's
    // value to drop back to 1.
    EXPECT_GT(S(second).driveStart, 1);
    EXPECT_EQ(S(second).firstGrantTime, clock.NowSeconds());
    EXPECT_EQ(GetDriveStatus(*server, first), Waiting);
    EXPECT_EQ(S(first).driveStart, 1);
}

TEST_F(LoginQueueTest, LoneDriverHasUnlimitedTime) {
    // With nobody logged in, a newcomer has no wait; a single driver keeps the turn even after 600
    // s, ten times the 60 s turn.
    EXPECT_EQ(EstimateWaitForNewcomer(*server), kNoWait);
    const int only = Visitor("10.0.0.1", "only");
    EXPECT_EQ(GetDriveStatus(*server, only), MayDrive);
    EXPECT_EQ(RemainingDriveTime(*server, only), kUnlimited);
    clock.AdvanceMs(600'000);
    EXPECT_EQ(GetDriveStatus(*server, only), MayDrive);
}

TEST_F(LoginQueueTest, AdministratorIsNeverOvertaken) {
    const int op = Visitor("10.0.0.1", "op");
    // op's status is asked before the administrator logs in, so the administrator arrives while op
    // is already known to the queue.
    GetDriveStatus(*server, op);
    clock.AdvanceMs(1000);
    const int admin = Visitor("10.0.0.2", "boss");
    S(admin).level = Administrator;
    EXPECT_EQ(GetDriveStatus(*server, admin), MayDrive);
    EXPECT_EQ(GetDriveStatus(*server, op), Waiting);
    // While an administrator drives, a newcomer's wait cannot be estimated, and op still waits an
    // hour later.
    EXPECT_EQ(EstimateWaitForNewcomer(*server), kUnknownWait);
    clock.AdvanceMs(3'600'000);
    EXPECT_EQ(GetDriveStatus(*server, op), Waiting);
    EXPECT_EQ(RemainingDriveTime(*server, admin), kUnlimited);
}

TEST_F(LoginQueueTest, FrozenPowerOperatorGoesFirst) {
    // With poweroperatorToFreeze set, a power operator with 120 s of operating time takes the
    // turn, and op still waits after 1000 s.
    server->settings.poweroperatorToFreeze = 1;
    const int op = Visitor("10.0.0.1", "op");
    GetDriveStatus(*server, op);
    clock.AdvanceMs(1000);
    const int power = Visitor("10.0.0.2", "power");
    S(power).level = PowerOperator;
    S(power).operatingTime = 120;
    EXPECT_EQ(GetDriveStatus(*server, power), MayDrive);
    clock.AdvanceMs(1'000'000);
    EXPECT_EQ(GetDriveStatus(*server, op), Waiting);
}

TEST_F(LoginQueueTest, EleventhVisitorIsNotAdmitted) {
    int last = -1;
    for (int i = 1; i <= 11; ++i) {
        last = Visitor("10.0.1." + std::to_string(i), "v" + std::to_string(i));
        // One second between logins gives the eleven visitors distinct arrival times; the eleventh
        // is refused a place in the queue.
        clock.AdvanceMs(1000);
    }
    EXPECT_EQ(GetDriveStatus(*server, last), NotAdmitted);
    EXPECT_EQ(GetDriveStatus(*server, 9), Waiting);
}

}  // namespace web::test
