// OVFloatSolution: one double per column of a model and the objective of those values.
#ifndef ORVANTA_OVFLOATSOLUTION_H
#define ORVANTA_OVFLOATSOLUTION_H

#include <istream>

#include "OVExport.h"

class ORVANTA_API OVFloatSolution {
public:
    OVFloatSolution();
    // An independent deep copy, like operator=.
    OVFloatSolution(const OVFloatSolution& source);
    ~OVFloatSolution();
    OVFloatSolution& operator=(const OVFloatSolution& source);

    void RemoveAll();
    // Gives the vector count new values, all 0.0. A count of 0 keeps the storage but counts none;
    // a negative count is ignored.
    void SetNbOfValues(int count);
    // Both ignore an index outside 0 to m_nNbOfValues - 1.
    void SetValue(int index, double value);
    void IncreaseValue(int index, double amount);
    // m_dObjective = the sum of the values, in index order.
    void CalcObjectiveFunction();
    // "Values:" and " v" per value, an empty line, then "Objective: " and the objective.
    void WriteOutput(std::basic_iostream<char>& stream);

    // Owned by the vector: the values (value i belongs to column i), or null.
    double* m_pValues;
    int m_nNbOfValues;
    double m_dObjective;
};

#endif
