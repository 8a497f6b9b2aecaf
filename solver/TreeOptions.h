// The CLP setting that every CBC tree search of the engine shares.
#ifndef ORVANTA_SOLVER_TREEOPTIONS_H
#define ORVANTA_SOLVER_TREEOPTIONS_H

#include <CbcModel.hpp>
#include <OsiClpSolverInterface.hpp>

namespace orvanta_solver {

// Sets OsiClpSolverInterface's special option "keep work regions as much as possible" on the
// model's solver: with it the trees on the sensor models come out smaller, at the same time a
// node (bench/RESULTS.md).
inline void KeepWorkRegions(CbcModel& model) {
    constexpr unsigned kKeepWorkRegions = 1;
    if (auto* clp = dynamic_cast<OsiClpSolverInterface*>(model.solver()))
        clp->setSpecialOptions(clp->specialOptions() | kKeepWorkRegions);
}

}  // namespace orvanta_solver

#endif
