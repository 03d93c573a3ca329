/*
 * Exercises the interruptible sleep and the stop check against tokens that are stopped later,
 * never stopped or already stopped. The sleep returns true when a stop ended it and false when its
 * time ran out.
 */
#include "app/core/errors.h"
#include "app/core/stop_token.h"

#include <gtest/gtest.h>
#include <thread>

namespace vq {
namespace {

using namespace std::chrono_literals;

TEST(StopToken, SleepEndsWhenAStopIsRequestedFromAnotherThread) {
    std::stop_source source;
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        source.request_stop();
    });
    // Far longer than any test may take: only the stop can end it.
    EXPECT_TRUE(sleep_unless_stopped(source.get_token(), 1h));
    // The thread uses the source by reference and must be joined before either is destroyed.
    stopper.join();
}

TEST(StopToken, SleepRunsOutWithoutAStopAndADefaultTokenNeverStops) {
    std::stop_source source;
    EXPECT_FALSE(sleep_unless_stopped(source.get_token(), 1ms));
    // A default token has no stop state, so no stop can ever be requested through it.
    EXPECT_FALSE(sleep_unless_stopped(std::stop_token{}, 1ms));
    EXPECT_NO_THROW(throw_if_stop_requested(std::stop_token{}, QStringLiteral("stopped")));
}

TEST(StopToken, ThrowsInterruptedErrorOnceStopped) {
    std::stop_source source;
    source.request_stop();
    // An earlier stop ends the sleep as well, despite the one hour.
    EXPECT_TRUE(sleep_unless_stopped(source.get_token(), 1h));
    try {
        throw_if_stop_requested(source.get_token(), QStringLiteral("the run was stopped"));
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(error_text(e), QStringLiteral("InterruptedError: the run was stopped"));
    }
}

} // namespace
} // namespace vq
