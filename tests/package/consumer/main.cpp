// The README's host example, built against the installed package: two sensors, three covers.
#include <orvanta/Orvanta.h>

#include <iostream>
#include <sstream>

int main() {
    OVMathModel model;             // 2 sensors, 3 covers
    model.SetNbOfRows(2);
    model.SetNbOfColumns(3);
    model.SetMatrixValue(0, 0, 1); // sensor 0 is in covers 0 and 2
    model.SetMatrixValue(0, 2, 1);
    model.SetMatrixValue(1, 1, 1); // sensor 1 is in covers 1 and 2
    model.SetMatrixValue(1, 2, 1);
    model.SetRightPartValue(0, 2); // batteries
    model.SetRightPartValue(1, 1);

    Orvanta solver;
    OVIntSolution lifetime;
    solver.CalcIntSolution(model, lifetime);  // failures: one line on stderr, vector unchanged
    std::cout << "objective " << lifetime.m_nObjective << ", proven optimal: "
              << (lifetime.m_nStatus == 1) << '\n';

    std::stringstream text;
    lifetime.WriteOutput(text);              // "Values: 2 1 0", "", "Objective: 3"
    std::cout << text.str();
    model.WriteOutput(5, 7);                 // output/WSN_05_007.LP (the folder must exist)
    return text.str() == "Values: 2 1 0\n\nObjective: 3\n" && lifetime.m_nStatus == 1 ? 0 : 1;
}
