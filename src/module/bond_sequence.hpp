#pragma once
// A sequence of bonds for a native loop that runs without the GIL: the native bonds, and the
// Python objects themselves, held until the call returns, so that another thread emptying the
// caller's list cannot destroy a bond the loop is valuing. Any sequence but str and bytes
// loads if every item is a Bond; anything else (None among them) fails the call with
// TypeError, as any argument that does not convert.

#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "core/evaluation_context.hpp"
#include "instruments/bond.hpp"
#include "instruments/bond_batch.hpp"
#include "module/array_adapters.hpp"
#include "module/gil_release.hpp"

namespace tarnbeck {

struct BondSequence {
    std::vector<const LinearInstruments::Bond*> bonds;
    pybind11::tuple owners;
};

// A native loop over many bonds as a binding: the bonds, a context and the name of the error
// policy in; a float64 array out, computed without the GIL.
using BondBatch = std::vector<double> (*)(const std::vector<const LinearInstruments::Bond*>&,
                                          const EvaluationContext&, LinearInstruments::BatchErrors);

inline auto bond_batch(BondBatch batch) {
    return [batch](const BondSequence& bonds, const EvaluationContext& ctx,
                   const std::string& errors) {
        const LinearInstruments::BatchErrors on_error =
            LinearInstruments::batch_errors_from_name(errors);
        return to_float_array(on_context_copy_without_gil(ctx, [&](const EvaluationContext& copy) {
            return batch(bonds.bonds, copy, on_error);
        }));
    };
}

}  // namespace tarnbeck

namespace pybind11::detail {

template <>
struct type_caster<tarnbeck::BondSequence> {
public:
    PYBIND11_TYPE_CASTER(tarnbeck::BondSequence, const_name("Sequence[Bond]"));

    bool load(handle source, bool /*convert*/) {
        if (!isinstance<sequence>(source) || isinstance<str>(source) || isinstance<bytes>(source)) {
            return false;
        }
        auto owners = reinterpret_steal<tuple>(PySequence_Tuple(source.ptr()));
        if (!owners) {
            PyErr_Clear();
            return false;
        }
        std::vector<const LinearInstruments::Bond*> bonds;
        bonds.reserve(owners.size());
        for (const handle item : owners) {
            if (!isinstance<LinearInstruments::Bond>(item)) {
                return false;
            }
            bonds.push_back(item.cast<const LinearInstruments::Bond*>());
        }
        value.bonds = std::move(bonds);
        value.owners = std::move(owners);
        return true;
    }
};

}  // namespace pybind11::detail
