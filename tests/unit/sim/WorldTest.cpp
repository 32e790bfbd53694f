// The simulated world: rover kinematics over time, rocks and edges, sensors, and the devices'
// answers.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/InterfaceBBox.h"
#include "sim/RcxBrick.h"
#include "sim/World.h"

namespace sim {
namespace {

TEST(WorldTest, WheelsDriveAndTurnTheRover) {
    platform::ManualClock clock;
    World world(clock);
    const Pose start = world.PoseNow();
    world.SetMotor(0, 7);
    world.SetMotor(1, 7);
    clock.AdvanceMs(1000);
    Pose p = world.PoseNow();
    EXPECT_NEAR(p.x - start.x, World::kSpeedAtFullPower, 1e-6);
    EXPECT_NEAR(p.y, start.y, 1e-9);
    // Right: left wheel forward, right wheel back: the heading falls, the position stays.
    world.SetMotor(1, -7);
    clock.AdvanceMs(500);
    const Pose turned = world.PoseNow();
    EXPECT_LT(turned.heading, p.heading);
    EXPECT_NEAR(turned.x, p.x, 1e-9);
    world.SetMotor(0, 0);
    world.SetMotor(1, 0);
    clock.AdvanceMs(5000);
    EXPECT_NEAR(world.PoseNow().x, turned.x, 1e-12);
}

TEST(WorldTest, EdgeStopsTheRoverAndClosesTheTouchSensor) {
    platform::ManualClock clock;
    World world(clock);
    EXPECT_FALSE(world.TouchNow());
    world.SetMotor(0, -7);
    world.SetMotor(1, -7);
    // Backwards from x = 0.5 towards the left edge, far longer than the way there.
    clock.AdvanceMs(20000);
    EXPECT_NEAR(world.PoseNow().x, World::kRoverRadius, 0.01);
    // Facing the edge after half a turn, the bumper touches it.
    world.SetMotor(0, 7);
    world.SetMotor(1, -7);
    const double halfTurn = M_PI * World::kTrack / 2 / World::kSpeedAtFullPower;
    clock.AdvanceMs(static_cast<std::int64_t>(halfTurn * 1000));
    world.SetMotor(0, 0);
    world.SetMotor(1, 0);
    EXPECT_TRUE(world.TouchNow());
}

TEST(WorldTest, GroundBrightness) {
    platform::ManualClock clock;
    World world(clock);
    EXPECT_DOUBLE_EQ(world.GroundAt(0.5, 0.5), 0.8);
    const DarkPatch& d = world.DarkPatches().front();
    EXPECT_DOUBLE_EQ(world.GroundAt(d.x, d.y), 0.2);
    const Rock& r = world.Rocks().front();
    EXPECT_DOUBLE_EQ(world.GroundAt(r.x, r.y), 0.5);
}

TEST(DevicesTest, InterfaceBWordsCarryLightAndTouch) {
    const std::uint16_t bright = InterfaceBBox::InputWord(0.8, false);
    EXPECT_EQ(bright >> 6, 387 + static_cast<int>(0.2 * 636));
    EXPECT_EQ(bright & 8, 8);
    EXPECT_EQ(InterfaceBBox::InputWord(0.2, true) & 8, 0);
    // A frame never has a zero high byte, so no run of zeros starts inside one.
    EXPECT_NE(InterfaceBBox::InputWord(1.0, true) >> 8, 0);
}

TEST(DevicesTest, BrickWithoutFirmwareAnswersOnlyTheRom) {
    platform::ManualClock clock;
    World world(clock);
    SimLog log;
    RcxBrick brick(world, log, false);
    EXPECT_EQ(brick.Answer({0x10}), (std::vector<std::uint8_t>{0xEF}));
    EXPECT_TRUE(brick.Answer({0x21, 0x83}).empty());
    const auto versions = brick.Answer({0x15, 1, 3, 5, 7, 11});
    EXPECT_EQ(std::vector<std::uint8_t>(versions.end() - 4, versions.end()),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // Download four bytes whose sum is 10, then unlock.
    EXPECT_EQ(brick.Answer({0x75, 0x00, 0x80, 10, 0, 0}).back(), 0);
    EXPECT_EQ(brick.Answer({0x45, 0, 0, 4, 0, 1, 2, 3, 4, 10}).back(), 0);
    EXPECT_EQ(brick.Answer({0xA5, 1, 3, 5, 7, 11}).back(), 0);
    EXPECT_EQ(brick.Answer({0x21, 0x83}), (std::vector<std::uint8_t>{0xDE}));
    EXPECT_EQ(world.Motor(0), 7);
}

TEST(DevicesTest, WrongChecksumLeavesTheBrickWithoutFirmware) {
    platform::ManualClock clock;
    World world(clock);
    SimLog log;
    RcxBrick brick(world, log, false);
    brick.Answer({0x75, 0x00, 0x80, 11, 0, 0});
    brick.Answer({0x45, 0, 0, 4, 0, 1, 2, 3, 4, 10});
    EXPECT_EQ(brick.Answer({0xA5, 1, 3, 5, 7, 11}).back(), 1);
    EXPECT_TRUE(brick.Answer({0x50}).empty());
}

}  // namespace
}  // namespace sim
