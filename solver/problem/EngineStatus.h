// The end of a solve in the solver layer's own terms, from the status table that every host
// shares; each engine decides its status from its own objects' queries.
#ifndef ORVANTA_SOLVER_ENGINESTATUS_H
#define ORVANTA_SOLVER_ENGINESTATUS_H

#include "Outcomes.h"

namespace orvanta_solver {

using orvanta_results::SolveStatus;
// How a status ends the sentence "the solve ended ...".
using orvanta_results::StatusName;

}  // namespace orvanta_solver

#endif
