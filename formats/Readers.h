// The two readers of other solvers' formats. Each goes through the lines once and states the
// file's problem in the builder; false when the text is not well-formed, with problem starting
// "line N: " where the line is known. Whether the problem is a packing problem is Accept's part.
#ifndef ORVANTA_FORMATS_READERS_H
#define ORVANTA_FORMATS_READERS_H

#include <string>

#include "Problem.h"
#include "TextLines.h"

namespace orvanta_formats {

// MPS, fixed or free: NAME, OBJSENSE, ROWS, COLUMNS (with integer markers), RHS, RANGES, BOUNDS,
// ENDATA.
bool ReadMps(TextLines& lines, ProblemBuilder& builder, std::string& problem);
// The LP format of other solvers: an objective, Subject To, Bounds, Generals, Binaries, End.
bool ReadLp(TextLines& lines, ProblemBuilder& builder, std::string& problem);

}  // namespace orvanta_formats

#endif
