/*
 * Replaces the engines' message output with a handler that discards text and turns severe messages
 * into exceptions, then attaches it by reference to each kind of engine object.
 */
#include "Silence.h"

#include <CbcModel.hpp>
#include <CglPreProcess.hpp>
#include <ClpSimplex.hpp>
#include <OsiSolverInterface.hpp>

#include <string>

#include "PackingProblem.h"

namespace orvanta_solver {

SilentHandler::SilentHandler() { setLogLevel(0); }

SilentHandler::~SilentHandler() = default;

int SilentHandler::print() { return 0; }

void SilentHandler::checkSeverity() {
    const CoinOneMessage message = currentMessage();
    // COIN derives the letter from the external number: 6001 gives 'E' and passes, 9001 gives 'S'
    // and throws.
    if (message.severity() == 'S')
        throw SolverError("engine stopped on a severe error: " + currentSource() +
                          std::to_string(message.externalNumber()));
}

// Without this override a clone would be a plain CoinMessageHandler, which prints and aborts.
CoinMessageHandler* SilentHandler::clone() const { return new SilentHandler(*this); }

void Silence(ClpSimplex& simplex, SilentHandler& silent) {
    simplex.passInMessageHandler(&silent);
    simplex.setLogLevel(0);
}

void Silence(OsiSolverInterface& solver, SilentHandler& silent) {
    solver.passInMessageHandler(&silent);
    solver.setHintParam(OsiDoReducePrint, true, OsiHintTry);
}

void Silence(CglPreProcess& process, SilentHandler& silent) {
    process.passInMessageHandler(&silent);
}

void Silence(CbcModel& model, SilentHandler& silent) {
    model.passInMessageHandler(&silent);
    model.setLogLevel(0);
    // The model works on its own clone of the solver it was built from, so silencing the original
    // would not be enough.
    Silence(*model.solver(), silent);
}

}  // namespace orvanta_solver
