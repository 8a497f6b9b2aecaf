// Diving (Rounding.h) on an OsiSolverInterface: the engine's side of DiveLp.
#ifndef ORVANTA_SOLVER_OSIDIVELP_H
#define ORVANTA_SOLVER_OSIDIVELP_H

#include <OsiSolverInterface.hpp>

#include <vector>

#include "Rounding.h"

namespace orvanta_solver {

class OsiDiveLp : public FixingLp {
public:
    // lp holds the optimal relaxation; the dive changes it.
    explicit OsiDiveLp(OsiSolverInterface& lp) : lp_(lp) {}
    bool Optimal() const override { return lp_.isProvenOptimal(); }
    const double* Values() const override { return lp_.getColSolution(); }
    // From the last basis: resolve(), not a new initial solve.
    void Resolve(const std::vector<double>& columnLower) override {
        for (int j = 0; j < lp_.getNumCols(); ++j)
            lp_.setColLower(j, columnLower[static_cast<size_t>(j)]);
        lp_.resolve();
    }
    void Resolve(const std::vector<double>& columnLower,
                 const std::vector<double>& columnUpper) override {
        for (int j = 0; j < lp_.getNumCols(); ++j)
            lp_.setColBounds(j, columnLower[static_cast<size_t>(j)],
                             columnUpper[static_cast<size_t>(j)]);
        lp_.resolve();
    }

private:
    OsiSolverInterface& lp_;
};

}  // namespace orvanta_solver

#endif
