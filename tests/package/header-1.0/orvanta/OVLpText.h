// Reading an LP text file, the form in which OVMathModel::WriteOutput writes a packing problem,
// back into an OVMathModel, and writing one with a result that tells whether it was written.
//
// The reader is strict: it accepts exactly the lines the writer produces ("\n" or, as written on
// Windows, "\r\n" line ends, the same end on every line) and nothing else, and names the first
// place where a text differs from them. Plain functions and a plain record, safe across the DLL
// boundary: nothing the host frees was allocated by the library.
#ifndef ORVANTA_OVLPTEXT_H
#define ORVANTA_OVLPTEXT_H

#include <cstddef>

#include "OVExport.h"
#include "OVMathModel.h"

// What a read found: the header's numbers of an accepted text, or where and why a text was refused.
struct OVLpTextResult {
    // The "# Series" and "# Experiment" numbers of the text (0 unless the read succeeded).
    int m_nSeries = 0;
    int m_nExperiment = 0;
    // Where the text was refused: line and column from 1, the column in bytes. Both 0 after a
    // success, and when the file itself could not be opened or read.
    int m_nLine = 0;
    int m_nColumn = 0;
    // Why: "expected ..." for a refused text, "cannot be opened: ..." or "cannot be read: ..." for
    // the file; empty after a success. Always NUL-terminated; a longer message is cut.
    char m_sMessage[256] = {};
};

// Both replace the model's contents and return 1 when the text is accepted (the model then holds
// its problem), 0 when it is refused (the model is then empty and result says why). They print
// nothing; std::bad_alloc passes to the caller, as for the model's own members.
// The file at path (opened with fopen, in binary mode):
ORVANTA_API int OVReadLpText(const char* path, OVMathModel& model, OVLpTextResult& result);
// The size bytes at text (which need not end in NUL):
ORVANTA_API int OVReadLpTextBuffer(const char* text, std::size_t size, OVMathModel& model,
                                   OVLpTextResult& result);

// Writes the model as the LP text file <folder>/output/WSN_<series>_<experiment>.LP in the form of
// OVMathModel::WriteOutput (folder null or empty: the current working directory; the folder
// "output" is not created). The file is written whole under a unique temporary name and renamed
// over an older file of that name only when complete. Returns 1 when it was written (result holds
// the two numbers), 0 otherwise (nothing changed; result.m_sMessage says why, naming the file).
// Prints nothing; std::bad_alloc passes to the caller.
ORVANTA_API int OVWriteLpText(OVMathModel& model, int seriesNumber, int experimentNumber,
                              const char* folder, OVLpTextResult& result);

#endif
