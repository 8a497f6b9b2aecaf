// OVIntSolution: one int per column of a model, their objective, and the status of the integer
// solve that filled the vector.
#ifndef ORVANTA_OVINTSOLUTION_H
#define ORVANTA_OVINTSOLUTION_H

#include <istream>

#include "OVExport.h"

class OVFloatSolution;

class ORVANTA_API OVIntSolution {
public:
    OVIntSolution();
    // An independent deep copy, like operator=.
    OVIntSolution(const OVIntSolution& source);
    ~OVIntSolution();
    OVIntSolution& operator=(const OVIntSolution& source);

    void RemoveAll();
    // Gives the vector count new values, all 0. A count of 0 keeps the storage but counts none;
    // a negative count is ignored.
    void SetNbOfValues(int count);
    // Both ignore an index outside 0 to m_nNbOfValues - 1; IncreaseValue saturates at the int range.
    void SetValue(int index, int value);
    void IncreaseValue(int index, int amount);
    // m_nObjective = the sum of the values, saturated to the int range.
    void CalcObjectiveFunction();
    // "Values:" and " v" per value, an empty line, then "Objective: " and the objective.
    void WriteOutput(std::basic_iostream<char>& stream);
    // Fills the vector with the floors of the source's values (clamped to the int range, NaN as 0)
    // and computes the objective. An empty source leaves the vector as it was.
    void CreateByRoundFloatSolution(OVFloatSolution& source);

    // Owned by the vector: the values (value i belongs to column i), or null.
    int* m_pValues;
    int m_nNbOfValues;
    int m_nObjective;
    // 0: no integer solve filled the vector; 1: the last one was proven optimal; 2: any other end.
    int m_nStatus;
};

#endif
