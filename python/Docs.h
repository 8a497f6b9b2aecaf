// The docstrings of the Python module orvanta's classes and functions.
#ifndef ORVANTA_PYTHON_DOCS_H
#define ORVANTA_PYTHON_DOCS_H

namespace orvanta_python {

// Holds the help texts that Python users see, as raw string literals whose quotes and line breaks
// need no escapes and which end only at the closing delimiter. AddFiles passes those for the file
// methods to pybind11 when it binds them. The texts promise ranges, exception types and message
// forms that the binding code has to keep, so the two change together. Cells of exactly 0 or 1
// matter beyond the constraint itself: CountOnes gets its count by summing them.
constexpr const char* kModelDoc = R"doc(
A packing problem over a dense 0/1 matrix: maximize the sum of the column variables so that, in
every row, the columns holding a 1 add up to at most the row's right part. Rows are sensors with
their battery as right part, columns are sensor covers. A model is immutable once built.

Model(matrix, right_parts)
    matrix: a 2-D array-like of 0/1 cells (bool, integer or float dtype, C or Fortran order), 1 to
        5000 rows and 1 to 5000 columns; a float cell must be exactly 0.0 or 1.0.
    right_parts: one integer per row, 0 to 2147483647.
Raises ValueError naming the first offending size, cell or right part, and TypeError for a dtype
that is neither bool, integer nor float. Nothing is clipped or rounded.
)doc";

// WriteLp checks both numbers before it touches the folder, against kLastSeries and
// kLastExperiment. Zero padding shapes the name: series 7 and experiment 42 give WSN_07_042.LP.
constexpr const char* kWriteLpDoc = R"doc(
Writes the model as the LP text file folder/output/WSN_SS_EEE.LP (series 0..99, experiment
0..999) through the library's writer, whole or not at all, and returns its path. The folder must
exist; its subfolder "output" is made when missing. Raises ValueError for a number out of range,
FileNotFoundError for a missing folder and OSError when the file cannot be written.
)doc";

// An objective of 0 is a real answer, as when all right parts are 0 and each column holds a 1, so
// None marks missing values.
constexpr const char* kResultDoc = R"doc(
What a solve found. x and objective are None when the solve delivered no values; message holds
the library's failure line (for instance an unbounded continuous problem), otherwise None.
)doc";

// pandas turns a list of such dicts into one row per solve, with the keys as column names.
constexpr const char* kAsDictDoc = R"doc(
The fields of orvanta-solve's CSV line: file, variant, rows, columns, ones, objective, status,
bound, gap, seconds, nodes, and the settings threads, time_limit, node_limit, gap_limit and the
library's version (None where the CSV has an empty field), for pandas.DataFrame([...]).
)doc";

// ReadLp tells the cases apart by the reader's line number: nonzero gives the ValueError, 0 a
// plain OSError without an errno subclass, unlike read.
constexpr const char* kReadLpDoc = R"doc(
Reads an LP text file in the exact form that write_lp (and orvanta-solve) writes, through the
library's reader. Raises ValueError "PATH:LINE:COLUMN: expected ..." at the first fault of the text,
OSError when the file cannot be opened or read.
)doc";

// Read picks the exception by how the reader's message begins, and NumberOfText finds the errno
// from the system text at its end, so rewording those messages changes what is raised.
constexpr const char* kReadDoc = R"doc(
Reads a model file as orvanta-solve reads it, with the reader the program chooses: an MPS file
(fixed or free) for names ending in ".mps" or ".mps.gz", an LP file of other solvers for names
ending in ".lp.gz" and for ".lp" files whose first line is not "# LP Problem", and an LP text file
as write_lp writes it for every other name. A name ending in ".gz" is read through gzip. The file
must state a packing problem. Raises ValueError with the line orvanta-solve prints ("PATH: line
N: ...", "PATH:LINE:COLUMN: expected ..."), and OSError (FileNotFoundError, PermissionError, ...)
with that line when the file cannot be opened or read.
)doc";

// The zlib check comes before the file is opened. If compression fails without a file error, the
// commit is skipped and a plain OSError is raised.
constexpr const char* kWriteMpsDoc = R"doc(
Writes the model as an MPS file to path, as orvanta-solve --export-mps does: maximize the sum of
the columns stated as minimize its negative, rows R0.. "<= right part", columns in 0..infinity,
integer unless integer=False; gzip for a name ending in ".gz". The file is written whole: on a
failure an older file of that name stays as it was. Raises OSError "cannot write PATH: REASON"
(FileNotFoundError for a missing folder, ...), and ValueError for a ".gz" name in a build without
zlib.
)doc";

// The format is fixed by the method, so even a name ending in ".mps" gets LP text.
constexpr const char* kWriteLpStandardDoc = R"doc(
Writes the model as an LP file of other solvers to path, as orvanta-solve --export-lp does (not
the LP text file of write_lp): the columns integer unless integer=False, gzip for a name ending in
".gz", written whole. Raises as write_mps does.
)doc";

// FormatOfName compares endings case-sensitively and wants something before them: "a.MPS" and a
// bare ".mps" are refused.
constexpr const char* kWriteDoc = R"doc(
Writes the model in the format its name asks for, as read reads it back: MPS for a name ending in
".mps" or ".mps.gz", LP of other solvers for ".lp" or ".lp.gz" (gzip for ".gz"), written whole.
Raises ValueError for any other name, otherwise as write_mps does.
)doc";

// With gap 0.01 and objective 200 the search may stop at a bound of 202; max(1, ...) keeps the
// tolerance at 0.01 when the objective is 0. TellLast drops the closing call if the callable
// stopped the search or already heard the same standing.
constexpr const char* kSolveDoc = R"doc(
Solves the model, the integer variant by default (integer=False: the continuous one), and returns a
Result. The interpreter is released while the library solves, so threads solve in parallel.

time_limit: wall-clock seconds, or None. gap, absolute_gap: the integer search stops once
    (bound - objective) <= gap * max(1, |objective|), or <= absolute_gap.
threads: threads for this one integer search (1 to 256).
node_limit: the most search nodes of the integer search (an int from 1), or None; unlike
    time_limit it gives the same result on any load (status 'node_limit' when it ends the search).
progress: None or a callable (seconds, objective, bound, nodes) -> bool, called under the
    interpreter about once a second and once at the end; objective is None before the first
    solution. True stops the search (status 'interrupted'); an exception stops it too and is
    raised again once the call returns.
Ctrl-C (SIGINT) during a solve on the main thread stops it within a second; the call returns the
best solution found with status 'interrupted'. A second Ctrl-C raises KeyboardInterrupt once the
search has stopped.
)doc";

}  // namespace orvanta_python

#endif
