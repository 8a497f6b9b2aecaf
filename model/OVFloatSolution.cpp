/*
 * Holds a vector of doubles and its objective, in an array that the object owns and frees.
 * SetNbOfValues sizes the array and the setters fill it; the objective changes only when
 * CalcObjectiveFunction is called afterwards, so WriteOutput passes on whatever was last stored.
 */
#include "orvanta/OVFloatSolution.h"

#include <cstring>
#include <ostream>

#include "SolutionText.h"

OVFloatSolution::OVFloatSolution() : m_pValues(nullptr), m_nNbOfValues(0), m_dObjective(0.0) {}

// Delegating first sets the pointer to null, which the assignment then deletes harmlessly.
OVFloatSolution::OVFloatSolution(const OVFloatSolution& source) : OVFloatSolution() {
    *this = source;
}

OVFloatSolution::~OVFloatSolution() { RemoveAll(); }

OVFloatSolution& OVFloatSolution::operator=(const OVFloatSolution& source) {
    if (&source == this) return *this;
    double* values = nullptr;
    if (source.m_nNbOfValues > 0) {
        const size_t count = static_cast<size_t>(source.m_nNbOfValues);
        // Copied before the old array is deleted, so a failed allocation leaves this solution as
        // it was.
        values = new double[count];
        std::memcpy(values, source.m_pValues, sizeof(double) * count);
    }
    delete[] m_pValues;
    m_pValues = values;
    m_nNbOfValues = source.m_nNbOfValues > 0 ? source.m_nNbOfValues : 0;
    m_dObjective = source.m_dObjective;
    return *this;
}

void OVFloatSolution::RemoveAll() {
    delete[] m_pValues;
    m_pValues = nullptr;
    m_nNbOfValues = 0;
    m_dObjective = 0.0;
}

void OVFloatSolution::SetNbOfValues(int count) {
    if (count < 0) return;
    if (count == 0) {
        // The array stays allocated and the objective keeps its value; a later resize, assignment
        // or RemoveAll frees the storage.
        m_nNbOfValues = 0;
        return;
    }
    // Allocate first: on failure the vector keeps its values and count.
    double* values = new double[static_cast<size_t>(count)]();
    delete[] m_pValues;
    m_pValues = values;
    m_nNbOfValues = count;
}

void OVFloatSolution::SetValue(int index, double value) {
    if (index < 0 || index >= m_nNbOfValues) return;
    m_pValues[index] = value;
}

void OVFloatSolution::IncreaseValue(int index, double amount) {
    if (index < 0 || index >= m_nNbOfValues) return;
    m_pValues[index] += amount;
}

void OVFloatSolution::CalcObjectiveFunction() {
    double objective = 0.0;
    for (int i = 0; i < m_nNbOfValues; ++i) objective += m_pValues[i];
    m_dObjective = objective;
}

void OVFloatSolution::WriteOutput(std::basic_iostream<char>& stream) {
    orvanta_model::WriteSolutionText(stream, m_pValues, m_nNbOfValues, m_dObjective);
}
