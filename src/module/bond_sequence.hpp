#pragma once
// A sequence of bonds (or bills) for a native loop that runs without the GIL: the native
// instruments, and the Python objects themselves, held until the call returns, so that another
// thread emptying the caller's list cannot destroy an instrument the loop is valuing. Any
// sequence but str and bytes loads if every item is of the kind; anything else (None among
// them) fails the call with TypeError, as any argument that does not convert.
// prepare_instrument_sequences() records each kind's class once, at import.

#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "core/evaluation_context.hpp"
#include "instruments/bill.hpp"
#include "instruments/bond.hpp"
#include "instruments/bond_batch.hpp"
#include "instruments/debt_instrument.hpp"
#include "module/array_adapters.hpp"
#include "module/gil_release.hpp"
#include "module/instance_state.hpp"

namespace tarnbeck {

namespace sequence_detail {
// The class bound for each kind, recorded at import; null until then, which sends every item
// through pybind11's conversion.
template <typename Instrument>
inline PyTypeObject* plain_class = nullptr;

template <typename Instrument>
void record_plain_class() {
    plain_class<Instrument> =
        reinterpret_cast<PyTypeObject*>(pybind11::type::of<Instrument>().ptr());
}
}  // namespace sequence_detail

// Called once while the module imports, after the instrument classes are registered.
inline void prepare_instrument_sequences() {
    sequence_detail::record_plain_class<LinearInstruments::Bond>();
    sequence_detail::record_plain_class<LinearInstruments::Bill>();
    sequence_detail::record_plain_class<LinearInstruments::DebtInstrument>();
}

// The native value of an item of exactly the class bound for the kind, whose __init__ has run;
// nullptr for anything else. pybind11's conversion looks the class up in its type tables twice
// an item, hashing the C++ type's name each time: about an eighth of a valued bond's yield, and
// done with the GIL held, so that two threads valuing the halves of a book cannot overlap it.
template <typename Instrument>
const Instrument* plain_instance(pybind11::handle item) {
    if (Py_TYPE(item.ptr()) != sequence_detail::plain_class<Instrument>) {
        return nullptr;
    }
    return static_cast<const Instrument*>(constructed_value(item.ptr()));
}

template <typename Instrument>
struct InstrumentSequence {
    std::vector<const Instrument*> items;
    pybind11::tuple owners;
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
        if (!isinstance<sequence>(source) || isinstance<str>(source) || isinstance<bytes>(source)) {
            return false;
        }
        auto owners = reinterpret_steal<tuple>(PySequence_Tuple(source.ptr()));
        if (!owners) {
            PyErr_Clear();
            return false;
        }
        std::vector<const Instrument*> items;
        items.reserve(owners.size());
        for (const handle item : owners) {
            const Instrument* instrument = tarnbeck::plain_instance<Instrument>(item);
            if (instrument == nullptr) {
                // A subclass, an object whose __init__ never ran or anything else: pybind11's
                // conversion accepts or refuses it, with its own errors.
                if (!isinstance<Instrument>(item)) {
                    return false;
                }
                instrument = item.cast<const Instrument*>();
            }
            items.push_back(instrument);
        }
        value.items = std::move(items);
        value.owners = std::move(owners);
        return true;
    }
};

}  // namespace pybind11::detail
