// A COIN message handler that prints nothing, handed to every engine object of a solve so that the
// engines' logs never reach the host's stdout (they print through C stdio). Log levels are set to 0
// as well, which spares the formatting of the messages.
#ifndef ORVANTA_SOLVER_SILENTHANDLER_H
#define ORVANTA_SOLVER_SILENTHANDLER_H

#include <CoinMessageHandler.hpp>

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

}  // namespace orvanta_solver

#endif
