// The packing problem in the standard formats of other solvers, MPS and LP, read and written
// through CoinUtils (CoinMpsIO, CoinLpIO), so that a result can be checked with any of them.
//
// Written: maximize the sum of the columns, stated as minimize the sum of their negatives (MPS has
// no sense of its own in CoinUtils), rows R0.. "<= right part", columns y0.. in 0..infinity,
// integer when asked. Read: a file is accepted when it states a packing problem (maximize the sum
// of all variables or minimize its negative; every row an upper bound with 0/1 coefficients and a
// whole right part 0..2147483647; bounds 0..infinity; 1..5000 rows and columns); otherwise the
// problem names the first thing that does not fit, in the order sizes, objective, column bounds,
// rows (each: its kind, its right part, its coefficients by column).
//
// CoinUtils prints some of its complaints with printf; every call here sends standard output to
// the null device while it runs, under the caller's mutex, which the caller also holds whenever it
// writes to standard output itself.
#ifndef ORVANTA_FORMATS_STANDARDFORMATS_H
#define ORVANTA_FORMATS_STANDARDFORMATS_H

#include <mutex>
#include <string>

#include "orvanta/OVMathModel.h"

namespace orvanta_formats {

// Files ending in ".mps" or ".mps.gz".
bool IsMpsName(const std::string& path);

// On success the model holds the problem; on failure it is empty and problem says why, without
// the file name.
bool ReadStandardFormat(const std::string& path, OVMathModel& model, std::mutex& stdoutMutex,
                        std::string& problem);
// integer: mark the columns integer. On failure problem says why.
bool WriteMps(OVMathModel& model, const std::string& path, bool integer, std::mutex& stdoutMutex,
              std::string& problem);
bool WriteLp(OVMathModel& model, const std::string& path, bool integer, std::mutex& stdoutMutex,
             std::string& problem);

}  // namespace orvanta_formats

#endif
