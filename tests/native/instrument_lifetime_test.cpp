// Instruments released while loops are in flight: set aside until every loop that began before
// the release has returned, destroyed at once when none is in flight.

#include <future>
#include <optional>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "instruments/instrument_lifetime.hpp"

namespace {

using LinearInstruments::InstrumentHolder;
using LinearInstruments::LoopInFlight;

// Counts its destructions.
struct Probe {
    explicit Probe(int& destroyed) : destroyed_(destroyed) {}
    ~Probe() { ++destroyed_; }
    int& destroyed_;
};

InstrumentHolder<Probe> probe(int& destroyed) {
    return InstrumentHolder<Probe>(new Probe(destroyed));
}

TEST(InstrumentLifetime, DestroyedAtOnceWithNoLoopInFlight) {
    int destroyed = 0;
    probe(destroyed).reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(LoopInFlight::set_aside(), 0U);
}

TEST(InstrumentLifetime, SetAsideUntilTheLoopReturns) {
    int destroyed = 0;
    std::optional<LoopInFlight> loop(std::in_place);
    probe(destroyed).reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(LoopInFlight::set_aside(), 1U);
    loop.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(LoopInFlight::set_aside(), 0U);
}

TEST(InstrumentLifetime, KeptForEveryLoopThatBeganBeforeTheRelease) {
    int destroyed = 0;
    std::optional<LoopInFlight> first(std::in_place);
    std::optional<LoopInFlight> second(std::in_place);
    probe(destroyed).reset();
    first.reset();
    EXPECT_EQ(destroyed, 0);  // the second loop may still be valuing it
    second.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(InstrumentLifetime, ALoopBegunAfterTheReleaseDoesNotKeepIt) {
    int early = 0;
    int late = 0;
    std::optional<LoopInFlight> first(std::in_place);
    probe(early).reset();
    std::optional<LoopInFlight> second(std::in_place);
    probe(late).reset();
    first.reset();
    EXPECT_EQ(early, 1);  // released before the second loop began: it cannot hold it
    EXPECT_EQ(late, 0);
    EXPECT_EQ(LoopInFlight::set_aside(), 1U);
    second.reset();
    EXPECT_EQ(late, 1);
}

TEST(InstrumentLifetime, MovingHandsTheLoopOn) {
    int destroyed = 0;
    std::optional<LoopInFlight> moved(std::in_place);
    std::optional<LoopInFlight> kept(std::move(*moved));
    probe(destroyed).reset();
    moved.reset();
    EXPECT_EQ(destroyed, 0);
    LoopInFlight other;
    other = std::move(*kept);  // `other`'s own loop ends here; the moved one goes on
    kept.reset();
    EXPECT_EQ(destroyed, 0);
    other = LoopInFlight();
    EXPECT_EQ(destroyed, 1);
}

// In a child forked while another thread's loop is in flight, that loop never ends: an
// instrument released there is destroyed at once, unless the forking thread's own loop may hold
// it.
TEST(InstrumentLifetime, AForkedChildForgetsTheLoopsOfItsMissingThreads) {
    std::promise<void> begun;
    std::promise<void> finish;
    std::thread other([&begun, finished = finish.get_future()] {
        const LoopInFlight loop;
        begun.set_value();
        finished.wait();
    });
    begun.get_future().wait();
    std::optional<LoopInFlight> own(std::in_place);
    const pid_t child = fork();
    if (child == 0) {
        int destroyed = 0;
        probe(destroyed).reset();
        const bool kept = destroyed == 0;  // this thread's own loop may hold it
        own.reset();
        _exit(kept && destroyed == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    own.reset();
    finish.set_value();
    other.join();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
