/*
 * Mutes the engine's messages through log level 0 and an empty print, and turns a severe one into
 * a SolverError whose text ends with the message's source and number.
 */
#include "SilentHandler.h"

#include <string>

#include "PackingProblem.h"

namespace orvanta_solver {

SilentHandler::SilentHandler() { setLogLevel(0); }

SilentHandler::~SilentHandler() = default;

int SilentHandler::print() { return 0; }

void SilentHandler::checkSeverity() {
    const CoinOneMessage message = currentMessage();
    if (message.severity() == 'S')
        throw SolverError("engine stopped on a severe error: " + currentSource() +
                          std::to_string(message.externalNumber()));
}

CoinMessageHandler* SilentHandler::clone() const { return new SilentHandler(*this); }

}  // namespace orvanta_solver
