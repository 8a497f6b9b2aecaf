/*
 * Holds a vector of ints with its objective and a status, in an array that the object owns and
 * frees. Arithmetic is done in 64 bits and clamped back to int, so large sums stop at the limits
 * instead of wrapping. A solution is filled through the setters, followed by
 * CalcObjectiveFunction, or in one step by rounding a continuous solution down.
 */
#include "orvanta/OVIntSolution.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>

#include "SolutionText.h"
#include "orvanta/OVFloatSolution.h"

namespace {

int SaturateToInt(std::int64_t value) {
    constexpr std::int64_t kMin = std::numeric_limits<int>::min();
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    return static_cast<int>(value < kMin ? kMin : (value > kMax ? kMax : value));
}

// The floor of a continuous value as an int: clamped to the int range, NaN as 0.
int FloorToInt(double value) {
    if (std::isnan(value)) return 0;
    const double floored = std::floor(value);
    // Clamped before the cast, because converting an out-of-range double to int is undefined.
    // Infinities end here too. Within range, 2.9 gives 2 and -0.5 gives -1.
    if (floored <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (floored >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(floored);
}

}  // namespace

OVIntSolution::OVIntSolution()
    : m_pValues(nullptr), m_nNbOfValues(0), m_nObjective(0), m_nStatus(0) {}

// The delegated constructor nulls the pointer, so the assignment has no stray array to delete.
OVIntSolution::OVIntSolution(const OVIntSolution& source) : OVIntSolution() { *this = source; }

OVIntSolution::~OVIntSolution() { RemoveAll(); }

OVIntSolution& OVIntSolution::operator=(const OVIntSolution& source) {
    if (&source == this) return *this;
    int* values = nullptr;
    if (source.m_nNbOfValues > 0) {
        const size_t count = static_cast<size_t>(source.m_nNbOfValues);
        // The new array is complete before the old one goes, so a failed allocation changes
        // nothing here.
        values = new int[count];
        std::memcpy(values, source.m_pValues, sizeof(int) * count);
    }
    delete[] m_pValues;
    m_pValues = values;
    m_nNbOfValues = source.m_nNbOfValues > 0 ? source.m_nNbOfValues : 0;
    m_nObjective = source.m_nObjective;
    m_nStatus = source.m_nStatus;
    return *this;
}

void OVIntSolution::RemoveAll() {
    delete[] m_pValues;
    m_pValues = nullptr;
    m_nNbOfValues = 0;
    m_nObjective = 0;
    m_nStatus = 0;
}

void OVIntSolution::SetNbOfValues(int count) {
    if (count < 0) return;
    if (count == 0) {
        // Only the count changes: the array, objective and status stay until something else resets
        // them.
        m_nNbOfValues = 0;
        return;
    }
    // Allocate first: on failure the vector keeps its values and count.
    int* values = new int[static_cast<size_t>(count)]();
    delete[] m_pValues;
    m_pValues = values;
    m_nNbOfValues = count;
}

void OVIntSolution::SetValue(int index, int value) {
    if (index < 0 || index >= m_nNbOfValues) return;
    m_pValues[index] = value;
}

void OVIntSolution::IncreaseValue(int index, int amount) {
    if (index < 0 || index >= m_nNbOfValues) return;
    // Adding 1 to 2147483647 therefore leaves 2147483647.
    m_pValues[index] = SaturateToInt(static_cast<std::int64_t>(m_pValues[index]) + amount);
}

void OVIntSolution::CalcObjectiveFunction() {
    // At most 2^31 values of at most 2^31 in magnitude: the 64-bit sum cannot overflow.
    std::int64_t sum = 0;
    for (int i = 0; i < m_nNbOfValues; ++i) sum += m_pValues[i];
    m_nObjective = SaturateToInt(sum);
}

void OVIntSolution::WriteOutput(std::basic_iostream<char>& stream) {
    orvanta_model::WriteSolutionText(stream, m_pValues, m_nNbOfValues, m_nObjective);
}

void OVIntSolution::CreateByRoundFloatSolution(OVFloatSolution& source) {
    // An empty source leaves this solution untouched, old values included. The status is not
    // changed in either case.
    if (source.m_nNbOfValues <= 0) return;
    SetNbOfValues(source.m_nNbOfValues);
    for (int i = 0; i < m_nNbOfValues; ++i) m_pValues[i] = FloorToInt(source.m_pValues[i]);
    // Summed from the rounded values: 2.7 and 1.9 become 2 and 1, so the objective is 3, not 4.6
    // rounded down.
    CalcObjectiveFunction();
}
