// A host program built against the installed package: loads the test model and prints its counts.
#include <orvanta/OVMathModel.h>

#include <iostream>

int main() {
    OVMathModel model;
    model.SetTestData();
    std::cout << "rows " << model.GetNbOfRows() << " columns " << model.GetNbOfColumns() << '\n';
    return model.GetNbOfRows() == 1000 && model.GetNbOfColumns() == 1000 ? 0 : 1;
}
