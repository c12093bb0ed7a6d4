#pragma once
// Locks and the GIL. Native code never waits, with the GIL held, for anything that a thread
// without the GIL may hold while it waits for the GIL. In practice:
// - One-time initialisations (pybind11's NumPy table, the module's dtypes, the datetime C
//   interface) run while the module imports, under the GIL, before any other thread can call
//   in; no call initialises a function-local static (the native library's are constants).
//   Such an initialisation may give up the GIL (an import runs Python code) while it holds the
//   static's guard: done on a first call, a second thread holding the GIL would wait for that
//   guard forever.
// Native work that can run long (yield solves, schedule builds, array loops) runs with the GIL
// released, so that other Python threads go on meanwhile. The work reads a copy of the
// evaluation context taken while the GIL is still held: the caller's context is a Python
// object that another thread may change (set_calendars) at any moment. Instruments and curves
// guard their own state; the work touches no Python object. Calls that only take an object's
// lock (a quote read or write) release the GIL too, with a call_guard: waiting for a lock held
// by a long valuation on another thread must not stall every Python thread.

#include <pybind11/pybind11.h>

#include "core/evaluation_context.hpp"

namespace tarnbeck {

// work() must neither take nor return anything Python: it runs, and its result is destroyed
// on failure, without the GIL.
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

// A method binding that runs `(self.*operation)(ctx)` that way.
template <typename Class, typename Result>
auto without_gil(Result (Class::*operation)(const EvaluationContext&)) {
    return [operation](Class& self, const EvaluationContext& ctx) {
        return on_context_copy_without_gil(
            ctx, [&](const EvaluationContext& copy) { return (self.*operation)(copy); });
    };
}

template <typename Class, typename Result>
auto without_gil(Result (Class::*operation)(const EvaluationContext&) const) {
    return [operation](const Class& self, const EvaluationContext& ctx) {
        return on_context_copy_without_gil(
            ctx, [&](const EvaluationContext& copy) { return (self.*operation)(copy); });
    };
}

}  // namespace tarnbeck
