#pragma once
// Contract: a loop that takes instruments owned elsewhere, then values them while their owners
// may let go, holds a LoopInFlight from before it takes them until it has returned. An
// instrument released through DestroyAfterLoops while loops are in flight is set aside, not
// destroyed, until every loop that began before its release has returned; with no loop in
// flight it is destroyed at once. A forked child forgets the loops of the threads it does not
// have (they never end there). Every call here (making, moving and destroying a LoopInFlight,
// releasing an instrument) must be serialised by the caller, and a fork made with none under
// way: the module makes them all with the GIL held, so none of this needs an atomic.
//
// Why: the module's instruments are owned by their Python objects. A loop over a list that
// held a reference to each of them wrote each reference count as it started and again as it
// ended; neighbouring Python objects share cache lines, so two threads valuing every other bond
// of a book passed those lines between the cores, with the GIL held, twice a bond. A loop in
// flight keeps the native instruments alive instead, touching none of them.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace LinearInstruments {

namespace lifetime_detail {
// Destroys `object` now, or once the loops in flight have returned.
void destroy_after_loops(void* object, void (*destroy)(void*)) noexcept;
}  // namespace lifetime_detail

// The deleter of an instrument's holder (the module's: its Python object has died).
template <typename T>
struct DestroyAfterLoops {
    void operator()(T* object) const noexcept {
        lifetime_detail::destroy_after_loops(object,
                                             [](void* value) { delete static_cast<T*>(value); });
    }
};

template <typename T>
using InstrumentHolder = std::unique_ptr<T, DestroyAfterLoops<T>>;

// A loop in flight, from before it takes its instruments until it has returned; moving hands
// the loop on.
class LoopInFlight {
public:
    LoopInFlight();
    ~LoopInFlight();
    LoopInFlight(LoopInFlight&& other) noexcept : started_(other.started_) { other.started_ = 0; }
    LoopInFlight& operator=(LoopInFlight&& other) noexcept;
    LoopInFlight(const LoopInFlight&) = delete;
    LoopInFlight& operator=(const LoopInFlight&) = delete;

    // How many instruments are set aside, not yet destroyed.
    static std::size_t set_aside();

private:
    void end() noexcept;

    std::uint64_t started_;  // the loop's place in the order loops began; 0 once handed on
};

}  // namespace LinearInstruments
