#include "instruments/instrument_lifetime.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <thread>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#endif

namespace LinearInstruments {

namespace {

// Read and written only by calls the caller serialises (see the header).
struct Loop {
    std::uint64_t started;
    std::thread::id thread;
};

struct SetAside {
    std::uint64_t last_started;  // the last loop begun when the instrument died
    void* object;
    void (*destroy)(void*);
};

std::uint64_t loops_begun = 0;
std::vector<Loop> loops_in_flight;           // few: one a thread, or a handful nested
std::deque<SetAside> set_aside_instruments;  // in the order they died

// Destroys the set-aside instruments that no loop still in flight may hold: those that died
// before every such loop began.
void destroy_what_no_loop_holds() noexcept {
    std::uint64_t oldest = std::numeric_limits<std::uint64_t>::max();
    for (const Loop& loop : loops_in_flight) {
        oldest = std::min(oldest, loop.started);
    }
    while (!set_aside_instruments.empty() && set_aside_instruments.front().last_started < oldest) {
        const SetAside done = set_aside_instruments.front();
        set_aside_instruments.pop_front();
        done.destroy(done.object);
    }
}

// A child process has only the thread that forked: the loops the other threads had in flight
// will never end there, and would keep every instrument that dies in the child set aside for
// good. The forking thread's own loops go on. Runs in the child while it is the only thread, and
// the forking thread made the fork with the bookkeeping at rest (the module forks with the GIL).
void forget_other_threads_loops() noexcept {
    const std::thread::id self = std::this_thread::get_id();
    loops_in_flight.erase(std::remove_if(loops_in_flight.begin(), loops_in_flight.end(),
                                         [self](const Loop& loop) { return loop.thread != self; }),
                          loops_in_flight.end());
    destroy_what_no_loop_holds();
}

#if defined(__unix__) || defined(__APPLE__)
[[maybe_unused]] const bool watching_forks =
    pthread_atfork(nullptr, nullptr, forget_other_threads_loops) == 0;
#endif

}  // namespace

namespace lifetime_detail {

void destroy_after_loops(void* object, void (*destroy)(void*)) noexcept {
    if (loops_in_flight.empty()) {
        destroy(object);
        return;
    }
    try {
        set_aside_instruments.push_back({loops_begun, object, destroy});
    } catch (...) {
        // Out of memory: the instrument leaks, where destroying it might pull it from under a
        // loop still valuing it.
    }
}

}  // namespace lifetime_detail

LoopInFlight::LoopInFlight() : started_(loops_begun + 1) {
    loops_in_flight.push_back({started_, std::this_thread::get_id()});
    loops_begun = started_;
}

LoopInFlight::~LoopInFlight() { end(); }

LoopInFlight& LoopInFlight::operator=(LoopInFlight&& other) noexcept {
    if (this != &other) {
        end();
        started_ = other.started_;
        other.started_ = 0;
    }
    return *this;
}

std::size_t LoopInFlight::set_aside() { return set_aside_instruments.size(); }

void LoopInFlight::end() noexcept {
    if (started_ == 0) {
        return;
    }
    const auto loop = std::find_if(loops_in_flight.begin(), loops_in_flight.end(),
                                   [this](const Loop& each) { return each.started == started_; });
    if (loop != loops_in_flight.end()) {  // gone only in a forked child, with its thread
        loops_in_flight.erase(loop);
    }
    started_ = 0;
    destroy_what_no_loop_holds();
}

}  // namespace LinearInstruments
