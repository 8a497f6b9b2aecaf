// OVMathModel: a packing problem over a dense 0/1 matrix.
//
// Rows are constraints, columns are variables: maximize the sum of the column variables so that in
// every row the columns holding a 1 add up to at most the row's right part. Counts are 0 (empty) or
// 1 to 5000. Reads outside the counts answer -1; invalid writes and sizes are ignored silently.
#ifndef ORVANTA_OVMATHMODEL_H
#define ORVANTA_OVMATHMODEL_H

#include "OVExport.h"

class ORVANTA_API OVMathModel {
public:
    OVMathModel();
    // An independent deep copy, like operator=.
    OVMathModel(const OVMathModel& source);
    ~OVMathModel();
    OVMathModel& operator=(const OVMathModel& source);

    void SetNbOfRows(int count);
    void SetNbOfColumns(int count);
    int GetNbOfRows();
    int GetNbOfColumns();
    void SetMatrixValue(int row, int column, int value);
    int GetMatrixValue(int row, int column);
    void SetRightPartValue(int row, int value);
    int GetRightPartValue(int row);
    void RemoveAll();
    void SetTestData();

    // Writes the model as the LP text file output/WSN_<series>_<experiment>.LP (output\... on
    // Windows) below the current working directory. The folder must exist.
    void WriteOutput(int seriesNumber, int experimentNumber);

    int m_nNbOfRows;
    int m_nNbOfColumns;
    // Owned by the model: m_nNbOfRows right parts (0 = not set, otherwise >= 1), or null.
    int* m_pRightPart;
    // Owned by the model: a table of m_nNbOfRows rows, or null. Each row is null (no storage yet)
    // or a block of m_nNbOfColumns cells holding 0 or 1, also owned by the model.
    int** m_ppMatrix;
};

#endif
