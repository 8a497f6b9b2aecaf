#include "orvanta/OVMathModel.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kMaxCount = 5000;

bool IsValidCount(int count) { return count >= 1 && count <= kMaxCount; }

// A block of cells or right parts, cleared as a whole.
int* NewZeroedInts(int count) { return new int[static_cast<size_t>(count)](); }

}  // namespace

OVMathModel::OVMathModel()
    : m_nNbOfRows(0), m_nNbOfColumns(0), m_pRightPart(nullptr), m_ppMatrix(nullptr) {}

OVMathModel::OVMathModel(const OVMathModel& source) : OVMathModel() { *this = source; }

OVMathModel::~OVMathModel() { RemoveAll(); }

void OVMathModel::RemoveAll() {
    delete[] m_pRightPart;
    m_pRightPart = nullptr;
    if (m_ppMatrix != nullptr) {
        for (int i = 0; i < m_nNbOfRows; ++i) delete[] m_ppMatrix[i];
        delete[] m_ppMatrix;
        m_ppMatrix = nullptr;
    }
    m_nNbOfRows = 0;
    m_nNbOfColumns = 0;
}

OVMathModel& OVMathModel::operator=(const OVMathModel& source) {
    if (&source == this) return *this;
    RemoveAll();
    m_nNbOfColumns = source.m_nNbOfColumns;
    if (source.m_nNbOfRows <= 0) return *this;

    const int rows = source.m_nNbOfRows;
    // The right parts and the row table are made before they are attached, so that an allocation
    // failure leaves this model empty but for its column count; rows copied before a failure stay
    // attached and the others have no storage, which is a consistent model.
    std::unique_ptr<int[]> rightPart(new int[static_cast<size_t>(rows)]);
    std::unique_ptr<int*[]> table(new int*[static_cast<size_t>(rows)]());
    std::memcpy(rightPart.get(), source.m_pRightPart, sizeof(int) * static_cast<size_t>(rows));
    m_pRightPart = rightPart.release();
    m_ppMatrix = table.release();
    m_nNbOfRows = rows;

    const size_t columns = static_cast<size_t>(m_nNbOfColumns);
    for (int i = 0; i < rows; ++i) {
        const int* from = source.m_ppMatrix[i];
        if (from == nullptr || columns == 0) continue;
        int* row = new int[columns];
        std::memcpy(row, from, sizeof(int) * columns);
        m_ppMatrix[i] = row;
    }
    return *this;
}

void OVMathModel::SetNbOfRows(int count) {
    if (!IsValidCount(count)) return;
    // Allocate first: on failure the model keeps its previous state.
    std::unique_ptr<int[]> rightPart(NewZeroedInts(count));
    std::unique_ptr<int*[]> table(new int*[static_cast<size_t>(count)]());
    const int columns = m_nNbOfColumns;
    RemoveAll();
    m_nNbOfColumns = columns;
    m_pRightPart = rightPart.release();
    m_ppMatrix = table.release();
    m_nNbOfRows = count;
}

void OVMathModel::SetNbOfColumns(int count) {
    if (!IsValidCount(count)) return;
    const size_t cells = static_cast<size_t>(count);
    if (count == m_nNbOfColumns) {
        // Same width: the existing blocks are reused and cleared; rows without storage get theirs.
        for (int i = 0; i < m_nNbOfRows; ++i) {
            if (m_ppMatrix[i] != nullptr)
                std::memset(m_ppMatrix[i], 0, sizeof(int) * cells);
            else
                m_ppMatrix[i] = NewZeroedInts(count);
        }
        return;
    }
    // A new width: every row first loses its storage, so that an allocation failure part way
    // leaves rows that either have count cells or none (and read 0), never the old width.
    for (int i = 0; i < m_nNbOfRows; ++i) {
        delete[] m_ppMatrix[i];
        m_ppMatrix[i] = nullptr;
    }
    m_nNbOfColumns = count;
    for (int i = 0; i < m_nNbOfRows; ++i) m_ppMatrix[i] = NewZeroedInts(count);
}

int OVMathModel::GetNbOfRows() { return m_nNbOfRows; }

int OVMathModel::GetNbOfColumns() { return m_nNbOfColumns; }

void OVMathModel::SetMatrixValue(int row, int column, int value) {
    if (row < 0 || row >= m_nNbOfRows || column < 0 || column >= m_nNbOfColumns) return;
    if (value != 0 && value != 1) return;
    int*& cells = m_ppMatrix[row];
    if (cells == nullptr) {
        // A row without storage reads 0 everywhere; storing a 0 there changes nothing.
        if (value == 0) return;
        cells = NewZeroedInts(m_nNbOfColumns);
    }
    cells[column] = value;
}

int OVMathModel::GetMatrixValue(int row, int column) {
    if (row < 0 || row >= m_nNbOfRows || column < 0 || column >= m_nNbOfColumns) return -1;
    const int* cells = m_ppMatrix[row];
    return cells == nullptr ? 0 : cells[column];
}

void OVMathModel::SetRightPartValue(int row, int value) {
    if (row < 0 || row >= m_nNbOfRows || value < 1) return;
    m_pRightPart[row] = value;
}

int OVMathModel::GetRightPartValue(int row) {
    if (row < 0 || row >= m_nNbOfRows) return -1;
    return m_pRightPart[row];
}

void OVMathModel::SetTestData() {
    constexpr int kSize = 1000;
    SetNbOfRows(kSize);
    SetNbOfColumns(kSize);
    for (int i = 0; i < kSize; ++i) {
        m_pRightPart[i] = i + 10;
        m_ppMatrix[i][i] = 1;
    }
    // (j mod 4) + i = 1 holds only in row 0 (j mod 4 = 1) and row 1 (j mod 4 = 0).
    for (int j = 1; j < kSize; j += 4) m_ppMatrix[0][j] = 1;
    for (int j = 0; j < kSize; j += 4) m_ppMatrix[1][j] = 1;
}
