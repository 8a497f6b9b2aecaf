// A model file as orvanta-solve takes it, for every host of the program's formats (the program,
// the Python module): which reader a file goes to, and the standard format a name asks for when
// written.
#ifndef ORVANTA_FORMATS_MODELFILES_H
#define ORVANTA_FORMATS_MODELFILES_H

#include <string>

#include "StandardFormats.h"
#include "orvanta/OVMathModel.h"

namespace orvanta_formats {

// The first line of the file is "# LP Problem" (an LP text file as the library writes it).
bool HoldsLpText(const std::string& path);
// Read in a standard format: names ending in ".mps", ".mps.gz" or ".lp.gz", and ".lp" files
// that do not hold LP text; every other file is LP text.
bool IsStandardInput(const std::string& path);

// Reads the file with the reader that IsStandardInput chooses. On failure the model is empty and
// problem is what follows the file's name in the program's line: ": TEXT" for a standard format,
// ":LINE:COLUMN: TEXT" (or ": TEXT") for LP text.
bool ReadModelFile(const std::string& path, OVMathModel& model, std::string& problem);

// The standard format a name asks for: MPS for names IsMpsName accepts, LP otherwise.
StandardFormat NamedFormat(const std::string& name);

// The model in that format, compressed (gzip) for names ending in ".gz". False when out said
// no, or the compression failed (or this build has none).
bool WriteStandard(const std::string& name, StandardFormat format, OVMathModel& model,
                   bool integer, const TextSink& out);

}  // namespace orvanta_formats

#endif
