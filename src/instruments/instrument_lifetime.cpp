#include "instruments/instrument_lifetime.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <vector>

namespace LinearInstruments {

namespace {

// Read and written only by calls the caller serialises (see the header).
struct SetAside {
    std::uint64_t last_started;  // the last loop begun when the instrument died
    void* object;
    void (*destroy)(void*);
};

std::uint64_t loops_begun = 0;
std::vector<std::uint64_t> loops_in_flight;  // when each began; one a thread at most, so few
std::deque<SetAside> set_aside_instruments;  // in the order they died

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
    loops_in_flight.push_back(started_);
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
    loops_in_flight.erase(std::find(loops_in_flight.begin(), loops_in_flight.end(), started_));
    started_ = 0;
    // An instrument that died after every loop still in flight began cannot be in any of them.
    const std::uint64_t oldest =
        loops_in_flight.empty() ? std::numeric_limits<std::uint64_t>::max()
                                : *std::min_element(loops_in_flight.begin(), loops_in_flight.end());
    while (!set_aside_instruments.empty() && set_aside_instruments.front().last_started < oldest) {
        const SetAside done = set_aside_instruments.front();
        set_aside_instruments.pop_front();
        done.destroy(done.object);
    }
}

}  // namespace LinearInstruments
