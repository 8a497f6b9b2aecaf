// Silencing the engines: a COIN message handler that prints nothing, and the one way every engine
// object of a solve is handed it, so that the engines' logs never reach the host's stdout (they
// print through C stdio). Log levels are set to 0 as well, which spares the formatting of the
// messages. The engine objects only borrow the handler: it must outlive them.
#ifndef ORVANTA_SOLVER_SILENCE_H
#define ORVANTA_SOLVER_SILENCE_H

#include <CoinMessageHandler.hpp>

class CbcModel;
class CglPreProcess;
class ClpSimplex;
class OsiSolverInterface;

namespace orvanta_solver {

class SilentHandler : public CoinMessageHandler {
public:
    SilentHandler();
    ~SilentHandler() override;
    int print() override;
    // The default raises abort() after a severe message; here the solve is ended with a SolverError
    // instead, so no abort path reaches the host.
    void checkSeverity() override;
    CoinMessageHandler* clone() const override;
};

// The engine objects keep their own copies of a handler's settings, so every one is set: the
// object's handler and its log level, and for a CbcModel its solver's too.
void Silence(ClpSimplex& simplex, SilentHandler& silent);
void Silence(OsiSolverInterface& solver, SilentHandler& silent);
void Silence(CglPreProcess& process, SilentHandler& silent);
void Silence(CbcModel& model, SilentHandler& silent);

}  // namespace orvanta_solver

#endif
