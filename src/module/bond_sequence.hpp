#pragma once
// A sequence of bonds (or bills) for a native loop that runs without the GIL: the native
// instruments, kept alive by the loop's LoopInFlight until the call returns, so that another
// thread emptying the caller's list cannot destroy an instrument the loop is valuing; the loop
// holds no reference to their Python objects. Any sequence but str and bytes loads if every item
// is of the kind; anything else (None among them) fails the call with TypeError, as any argument
// that does not convert. prepare_instrument_sequences() records each kind's class once, at
// import.

#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "core/evaluation_context.hpp"
#include "instruments/bill.hpp"
#include "instruments/bond.hpp"
#include "instruments/bond_batch.hpp"
#include "instruments/debt_instrument.hpp"
#include "instruments/instrument_lifetime.hpp"
#include "module/array_adapters.hpp"
#include "module/gil_release.hpp"
#include "module/plain_instances.hpp"

namespace tarnbeck {

// Called once while the module imports, after the instrument classes are registered: an item
// of exactly a kind's class then hands over its native value without pybind11's lookup.
inline void prepare_instrument_sequences() {
    record_plain_class<LinearInstruments::Bond>();
    record_plain_class<LinearInstruments::Bill>();
    record_plain_class<LinearInstruments::DebtInstrument>();
}

template <typename Instrument>
struct InstrumentSequence {
    std::vector<const Instrument*> items;
    // From before the items are read until the call has returned (pybind11 makes and destroys
    // an argument's caster with the GIL held).
    LinearInstruments::LoopInFlight loop;
};
using BondSequence = InstrumentSequence<LinearInstruments::Bond>;
using BillSequence = InstrumentSequence<LinearInstruments::Bill>;
using DebtInstrumentSequence = InstrumentSequence<LinearInstruments::DebtInstrument>;

// A native loop over many instruments as a binding: the instruments, a context and the name of
// the error policy in; a float64 array out, computed without the GIL.
template <typename Instrument>
using InstrumentBatch = std::vector<double> (*)(const std::vector<const Instrument*>&,
                                                const EvaluationContext&,
                                                LinearInstruments::BatchErrors);
using BondBatch = InstrumentBatch<LinearInstruments::Bond>;
using BillBatch = InstrumentBatch<LinearInstruments::Bill>;

template <typename Instrument>
auto instrument_batch(InstrumentBatch<Instrument> batch) {
    return [batch](const InstrumentSequence<Instrument>& instruments, const EvaluationContext& ctx,
                   const std::string& errors) {
        const LinearInstruments::BatchErrors on_error =
            LinearInstruments::batch_errors_from_name(errors);
        return to_float_array(on_context_copy_without_gil(ctx, [&](const EvaluationContext& copy) {
            return batch(instruments.items, copy, on_error);
        }));
    };
}

inline auto bond_batch(BondBatch batch) { return instrument_batch(batch); }
inline auto bill_batch(BillBatch batch) { return instrument_batch(batch); }

}  // namespace tarnbeck

namespace pybind11::detail {

// The name a sequence of each kind shows in signatures.
template <typename Instrument>
struct instrument_sequence_name;
template <>
struct instrument_sequence_name<LinearInstruments::Bond> {
    static constexpr auto name = const_name("Sequence[Bond]");
};
template <>
struct instrument_sequence_name<LinearInstruments::Bill> {
    static constexpr auto name = const_name("Sequence[Bill]");
};
template <>
struct instrument_sequence_name<LinearInstruments::DebtInstrument> {
    static constexpr auto name = const_name("Sequence[DebtInstrument]");
};

template <typename Instrument>
struct type_caster<tarnbeck::InstrumentSequence<Instrument>> {
public:
    PYBIND11_TYPE_CASTER(tarnbeck::InstrumentSequence<Instrument>,
                         instrument_sequence_name<Instrument>::name);

    bool load(handle source, bool /*convert*/) {
        // A list or a tuple is read in place: no copy, and no reference to its items.
        if (PyList_CheckExact(source.ptr()) || PyTuple_CheckExact(source.ptr())) {
            return read(source);
        }
        if (!isinstance<sequence>(source) || isinstance<str>(source) || isinstance<bytes>(source)) {
            return false;
        }
        // Any other sequence is read once, through its own iteration, into a tuple.
        auto items = reinterpret_steal<tuple>(PySequence_Tuple(source.ptr()));
        if (!items) {
            PyErr_Clear();
            return false;
        }
        return read(items);
    }

private:
    // The items of a list or a tuple. The length is read again at each step: a check below may
    // run Python code (an object's __class__), which may shorten a list.
    bool read(handle items) {
        PyObject* const sequence = items.ptr();
        value.items.clear();
        value.items.reserve(static_cast<std::size_t>(PySequence_Fast_GET_SIZE(sequence)));
        for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(sequence); ++i) {
            const handle item = PySequence_Fast_GET_ITEM(sequence, i);
            const Instrument* instrument = tarnbeck::plain_instance<Instrument>(item);
            if (instrument == nullptr) {
                // A subclass, an object whose __init__ never ran or anything else: pybind11's
                // conversion accepts or refuses it, with its own errors. The item is held
                // meanwhile, since the list may let go of it.
                const auto held = reinterpret_borrow<object>(item);
                if (!isinstance<Instrument>(held)) {
                    return false;
                }
                instrument = held.cast<const Instrument*>();
            }
            value.items.push_back(instrument);
        }
        return true;
    }
};

}  // namespace pybind11::detail
