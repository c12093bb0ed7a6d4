#pragma once
// Contract: the one way the bindings give up the GIL. run_without_gil(work) runs native work
// without it; without_gil(&Class::method) binds a method that way, on a copy of its evaluation
// context; try_then_wait_without_gil(try_now, wait) does quick work that needs a native lock in
// place when the lock is free, and waits for the lock without the GIL when it is not;
// quick_else_without_gil(ctx, try_now, work) does a call in place when it is quick (the lock
// free and the work short), and the whole call without the GIL on a context copy when not.
//
// Locks and the GIL. Native code never waits, with the GIL held, for anything that a thread
// without the GIL may hold while it waits for the GIL (a deadlock), nor for anything another
// thread may hold through long work (a stall of every Python thread). The locks, in the only
// order they are taken:
//   GIL  ->  a curve's lock  ->  an instrument's lock
// - One-time initialisations (pybind11's NumPy table, the module's dtypes, the datetime C
//   interface) run while the module imports, under the GIL, before any other thread can call
//   in; no call initialises a function-local static (the native library's are constants).
//   Such an initialisation may give up the GIL (an import runs Python code) while it holds the
//   static's guard: done on a first call, a second thread holding the GIL would wait for that
//   guard forever.
// - With the GIL held, a curve's or an instrument's lock is only tried, never waited for (an
//   instrument holds its lock for a whole valuation, a curve holds its own while it writes new
//   quotes into its instruments): when it is busy, the GIL is given up first and the lock
//   waited for without it (try_then_wait_without_gil). Anything else that takes those locks
//   runs entirely without the GIL (without_gil, run_without_gil).
// - A thread holding a curve's or an instrument's lock never takes the GIL: the native work
//   done under them touches nothing of Python, and every lock is let go before the GIL is
//   taken back. An instrument's lock is never held while a curve's lock is taken: a fit reads
//   its instruments without the curve's lock.
// Native work that can run long (yield solves, schedule builds, curve fits, array loops) runs
// without the GIL, so that other Python threads go on meanwhile. It reads a copy of the
// evaluation context taken while the GIL is still held: the caller's context is a Python object
// that another thread may change (set_calendars) at any moment.

#include <optional>
#include <tuple>
#include <type_traits>

#include <pybind11/pybind11.h>

#include "core/evaluation_context.hpp"

namespace tarnbeck {

// work() must neither take nor return anything Python: it runs, and its result is destroyed
// on failure, without the GIL. Every lock it takes is let go before it returns.
template <typename Work>
auto run_without_gil(Work&& work) {
    const pybind11::gil_scoped_release release;
    return work();
}

template <typename Work>
auto on_context_copy_without_gil(const EvaluationContext& ctx, Work&& work) {
    const EvaluationContext copy = ctx;
    return run_without_gil([&] { return work(copy); });
}

// try_now() does the work if the lock it needs is free at once, and says whether it did: a
// std::optional holding the result, or a bool for work that has none. Otherwise wait() does
// the same work, waiting for the lock, without the GIL.
template <typename TryNow, typename Wait>
auto try_then_wait_without_gil(TryNow&& try_now, Wait&& wait) {
    if constexpr (std::is_same_v<decltype(try_now()), bool>) {
        if (!try_now()) {
            run_without_gil(wait);
        }
    } else {
        if (auto done = try_now()) {
            return *std::move(done);
        }
        return run_without_gil(wait);
    }
}

// try_now() runs with the GIL held, on the caller's context in place (no other thread can
// change it while this one holds the GIL), and declines (nullopt) unless the lock it needs is
// free at once and its work is short and bounded. Then work(copy) does the call without the
// GIL on a copy of the context, as without_gil does: waiting for the lock, or the long work.
template <typename TryNow, typename Work>
auto quick_else_without_gil(const EvaluationContext& ctx, TryNow&& try_now, Work&& work) {
    if (auto done = try_now()) {
        return *std::move(done);
    }
    return on_context_copy_without_gil(ctx, work);
}

namespace gil_release_detail {

// What a call without the GIL keeps of each argument: a copy of an evaluation context, the
// argument itself otherwise (pybind11 keeps it alive for the whole call).
template <typename Arg>
struct Kept {
    using type = Arg;
};
template <>
struct Kept<const EvaluationContext&> {
    using type = EvaluationContext;
};

template <typename Self, typename Operation, typename... Args>
auto method_without_gil(Operation operation) {
    return [operation](Self& self, Args... args) {
        std::tuple<typename Kept<Args>::type...> kept(args...);
        return run_without_gil([&] {
            return std::apply([&](auto&... arguments) { return (self.*operation)(arguments...); },
                              kept);
        });
    };
}

}  // namespace gil_release_detail

// A method binding that runs `(self.*operation)(args...)` without the GIL, on a copy of any
// evaluation context among the arguments.
template <typename Class, typename Result, typename... Args>
auto without_gil(Result (Class::*operation)(Args...)) {
    return gil_release_detail::method_without_gil<Class, decltype(operation), Args...>(operation);
}

template <typename Class, typename Result, typename... Args>
auto without_gil(Result (Class::*operation)(Args...) const) {
    return gil_release_detail::method_without_gil<const Class, decltype(operation), Args...>(
        operation);
}

}  // namespace tarnbeck
