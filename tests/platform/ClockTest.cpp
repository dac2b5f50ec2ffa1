// The one clock: scaling, deadlines, and putting the previous clock back.
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <thread>

using platform::Millis;

TEST(Clock, ScaledWaitsShrinkButNeverVanish)
{
    // A scale of 100 divides each nominal wait by 100, but a non-zero wait never drops below 1 ms:
    // 20 ms would become 0.2 ms and is raised to 1. Zero stays zero, and a scale of 0 leaves waits
    // as they are.
    const platform::ScaledClock clock(100);
    EXPECT_EQ(clock.realDuration(Millis(5000)), Millis(50));
    EXPECT_EQ(clock.realDuration(Millis(20)), Millis(1));
    EXPECT_EQ(clock.realDuration(Millis(1)), Millis(1));
    EXPECT_EQ(clock.realDuration(Millis(0)), Millis(0));
    EXPECT_EQ(platform::ScaledClock(0).realDuration(Millis(7)), Millis(7));
}

TEST(Clock, DeadlinesFollowTheInstalledClock)
{
    // The address of the installed clock is kept so the test can check that leaving the scope puts
    // this same object back.
    const platform::Clock* before = &platform::clock();
    {
        platform::ScopedClockScale fast(1000);
        EXPECT_NE(&platform::clock(), before);
        // At scale 1000, 5000 nominal ms is 5 real ms. The test sleeps 10 real ms, so the deadline
        // must have passed, and its remaining time clamps to 0.
        const platform::Deadline d = platform::Deadline::after(5000);   // 5 ms real
        EXPECT_LE(d.remainingMs(), 5);
        std::this_thread::sleep_for(Millis(10));
        EXPECT_TRUE(d.passed());
        EXPECT_EQ(d.remainingMs(), 0);
        // A nominal wait sleeps what the installed clock makes of it.
        EXPECT_EQ(platform::clock().realDuration(Millis(3000)), Millis(3));
        const auto start = std::chrono::steady_clock::now();
        platform::sleepFor(3000);
        EXPECT_GE(std::chrono::steady_clock::now() - start, Millis(3));
    }
    EXPECT_EQ(&platform::clock(), before);
    EXPECT_EQ(platform::clock().realDuration(Millis(3000)), Millis(3000));
    const platform::Deadline unscaled = platform::Deadline::after(5000);
    EXPECT_FALSE(unscaled.passed());
    EXPECT_LE(unscaled.remainingMs(), 5000);
    // A default-constructed deadline counts as already passed.
    EXPECT_TRUE(platform::Deadline().passed());
}
