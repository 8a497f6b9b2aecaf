// The text form of a solution vector, shared by both vector classes.
#ifndef ORVANTA_MODEL_SOLUTIONTEXT_H
#define ORVANTA_MODEL_SOLUTIONTEXT_H

#include <ostream>

namespace orvanta_model {

// "Values:", then " " and each value, a line end, an empty line, "Objective: ", the objective and a
// line end. Values go through the stream's own formatting; each line end is '\n' and a flush.
template <typename T>
void WriteSolutionText(std::ostream& stream, const T* values, int count, T objective) {
    stream << "Values:";
    for (int i = 0; i < count; ++i) stream << ' ' << values[i];
    stream << '\n' << std::flush << '\n' << std::flush;
    stream << "Objective: " << objective << '\n' << std::flush;
}

}  // namespace orvanta_model

#endif
