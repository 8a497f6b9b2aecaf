// The standard formats' readers on files that other tools wrote: GLPK's examples and the tests'
// own packing models, each written by glpsol in fixed MPS, free MPS (also compressed) and LP, and
// written again by the cbc program in its MPS and LP where it is there, all in the test's
// temporary folder. Every file is either read and solved to glpsol's optimum, or refused as not a
// packing problem; never refused as not well-formed, since the tool that wrote it reads it.
// Skipped where glpsol is missing (Debian: glpk-utils).
#if __has_include(<StandardFormats.h>) && !defined(_WIN32)

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ScopedWorkDir.h"
#include "StandardFormats.h"
#include "TestFiles.h"
#include "TestModels.h"
#include "orvanta/Orvanta.h"

namespace {

namespace fs = std::filesystem;
using orvanta_formats::StandardFormat;

constexpr char kNotPacking[] = " (only 0/1 packing models can be solved)";
// Where Debian's glpk-utils puts GLPK's examples.
constexpr char kExamples[] = "/usr/share/doc/glpk-utils/examples";

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string folders = path;
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        std::error_code error;
        if (end > start && fs::is_regular_file(fs::path(folders.substr(start, end - start)) /
                                                   program, error))
            return true;
        start = end + 1;
    }
    return false;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// glpsol's option that reads a file of that name (compressed when it ends in ".gz").
const char* ReadOption(std::string name) {
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) name.resize(name.size() - 3);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mod") == 0) return "--math";
    if (name.size() > 9 && name.compare(name.size() - 9, 9, ".free.mps") == 0) return "--freemps";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mps") == 0) return "--mps";
    return "--lp";
}

bool Run(const std::string& program, const std::string& arguments, const std::string& log) {
    return std::system(("timeout 60 " + program + " " + arguments + " > " + Quoted(log) + " 2>&1")
                           .c_str()) == 0;
}

bool Glpsol(const std::string& arguments, const std::string& log) {
    return Run("glpsol", arguments, log);
}

bool Exists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The model in glpsol's free MPS file written again by the cbc program, as MPS (compressed where
// cbc has zlib) and LP; the names of the files it wrote.
std::vector<std::string> WrittenByCbc(const std::string& freeMps, const std::string& stem) {
    std::vector<std::string> names;
    for (const char* ending : {".cbc.mps", ".cbc.lp"}) {
        const std::string name = stem + ending;
        // Without presolve, cbc exports the model as read, not its presolved form.
        if (!Run("cbc", "-presolve off -import " + Quoted(freeMps) + " -export " + Quoted(name),
                 name + ".log"))
            continue;
        if (Exists(name + ".gz"))
            names.push_back(name + ".gz");
        else if (Exists(name))
            names.push_back(name);
    }
    return names;
}

// The model in the file written as fixed MPS, free MPS and LP by glpsol, and as compressed free
// MPS where the readers decompress; their names.
std::vector<std::string> WrittenByGlpsol(const std::string& input, const std::string& stem) {
    std::vector<std::string> names = {stem + ".fixed.mps", stem + ".free.mps", stem + ".glpk.lp"};
    if (!Glpsol(std::string(ReadOption(input)) + " " + Quoted(input) + " --check --wmps " +
                    names[0] + " --wfreemps " + names[1] + " --wlp " + names[2],
                stem + ".log"))
        return {};
#ifdef ORVANTA_FORMATS_HAVE_ZLIB
    // glpsol writes one file of each format a run.
    names.push_back(stem + ".free.mps.gz");
    if (!Glpsol("--freemps " + names[1] + " --check --wfreemps " + names.back(), stem + ".gz.log"))
        return {};
#endif
    return names;
}

struct Optimum {
    bool found = false;
    bool integer = false;
    double objective = 0.0;
};

// glpsol's optimum of the file: with --nomip the continuous one, else the integer one when the
// file has integer columns.
// cbc's MPS is fixed MPS where its names allow, free MPS otherwise.
Optimum GlpsolOptimum(const std::string& file, bool continuous) {
    Optimum optimum;
    const std::string log = file + (continuous ? ".nomip" : ".mip");
    const std::string read = ReadOption(file);
    const std::string options = " " + Quoted(file) + (continuous ? " --nomip" : "") + " -o " +
                                Quoted(log + ".out");
    if (!Glpsol(read + options, log) && (read != "--mps" || !Glpsol("--freemps" + options, log)))
        return optimum;
    std::ifstream in(log + ".out");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Status:", 0) == 0) {
            optimum.integer = line.find("INTEGER OPTIMAL") != std::string::npos;
            optimum.found = optimum.integer || line.find("OPTIMAL") != std::string::npos;
        }
        const std::size_t equals = line.find(" = ");
        if (line.rfind("Objective:", 0) == 0 && equals != std::string::npos)
            optimum.objective = std::strtod(line.c_str() + equals + 3, nullptr);
    }
    return optimum;
}

// Guards the readers against the files of the tools that users bring them from: each file glpsol
// or cbc writes is read as glpsol reads it (the same optimum, continuous and integer) or refused
// as not a packing problem, never as a file that is not well-formed.
TEST(StandardFormatsCorpus, FilesOfGlpsolAndCbcAreSolvedAlikeOrRefusedAsNotPacking) {
    if (!OnPath("glpsol") || !OnPath("timeout")) GTEST_SKIP() << "glpsol is missing (glpk-utils)";
    ScopedWorkDir workDir;
    std::vector<std::string> inputs;
    std::error_code error;
    for (fs::directory_iterator it(kExamples, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string extension = it->path().extension().string();
        // huge.mod is some 400 MB in each format, beyond the limits at its 5001st row.
        if ((extension == ".mod" || extension == ".mps" || extension == ".lp") &&
            name != "huge.mod")
            inputs.push_back(it->path().string());
    }
    // The tests' own packing models, as the program's writers write them (integer and not) and
    // as a 0/1 model with Binaries; glpsol writes each in its three forms.
    struct Own {
        const char* name;
        std::vector<std::string> rows;
        std::vector<int> rightParts;
    };
    const Own own[] = {
        {"worked", {"101", "011"}, {2, 1}},
        {"ones", {"1110", "0111", "1001"}, {1, 1, 1}},
        {"mixed", {"11000", "01100", "00111", "10001"}, {1, 3, 2, 1}},
    };
    for (const Own& model : own) {
        OVMathModel m;
        test_models::Fill(m, model.rows, model.rightParts);
        for (const bool integer : {false, true}) {
            for (const StandardFormat format : {StandardFormat::Mps, StandardFormat::Lp}) {
                std::string text;
                const orvanta_formats::TextSink sink = [&text](const char* data,
                                                               std::size_t size) {
                    text.append(data, size);
                    return true;
                };
                if (format == StandardFormat::Mps)
                    orvanta_formats::WriteMps(m, integer, sink);
                else
                    orvanta_formats::WriteLp(m, integer, sink);
                const std::string name = std::string(model.name) + (integer ? "-int" : "-float") +
                                         (format == StandardFormat::Mps ? ".free.mps" : ".lp");
                test_files::WriteBytes(name, text);
                inputs.push_back(name);
            }
        }
        std::string binaries = "Maximize\n obj:";
        for (std::size_t j = 0; j < model.rows[0].size(); ++j)
            binaries += " + y" + std::to_string(j);
        binaries += "\nSubject To\n";
        for (std::size_t i = 0; i < model.rows.size(); ++i) {
            binaries += " R" + std::to_string(i) + ":";
            for (std::size_t j = 0; j < model.rows[i].size(); ++j)
                if (model.rows[i][j] == '1') binaries += " + y" + std::to_string(j);
            binaries += " <= " + std::to_string(model.rightParts[i]) + "\n";
        }
        binaries += "Binaries\n";
        for (std::size_t j = 0; j < model.rows[0].size(); ++j)
            binaries += " y" + std::to_string(j);
        const std::string name = std::string(model.name) + "-binary.lp";
        test_files::WriteBytes(name, binaries + "\nEnd\n");
        inputs.push_back(name);
    }
    // cbc's own forms where the program is there (Debian: coinor-cbc).
    const bool cbc = OnPath("cbc");
    if (!cbc) std::printf("cbc is missing (coinor-cbc): only glpsol's files are read\n");
    Orvanta solver;
    int files = 0;
    int byCbc = 0;
    int solved = 0;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const std::string stem = "m" + std::to_string(k) + "-" + fs::path(inputs[k]).stem().string();
        std::vector<std::string> written = WrittenByGlpsol(inputs[k], stem);
        EXPECT_FALSE(written.empty()) << inputs[k] << ": glpsol wrote nothing";
        if (cbc && !written.empty())
            for (const std::string& name : WrittenByCbc(written[1], stem)) written.push_back(name);
        for (const std::string& file : written) {
            ++files;
            byCbc += file.find(".cbc.") != std::string::npos ? 1 : 0;
            OVMathModel model;
            std::string problem;
            if (!orvanta_formats::ReadStandardFormat(file, model, problem)) {
                EXPECT_NE(std::string::npos, problem.find(kNotPacking))
                    << inputs[k] << " as " << file << ": " << problem;
                continue;
            }
            ++solved;
            const Optimum continuous = GlpsolOptimum(file, true);
            ASSERT_TRUE(continuous.found) << file;
            OVFloatSolution floatSolution;
            solver.CalcFloatSolution(model, floatSolution);
            EXPECT_NEAR(std::fabs(continuous.objective), floatSolution.m_dObjective, 1e-6)
                << inputs[k] << " as " << file;
            const Optimum integer = GlpsolOptimum(file, false);
            if (!integer.integer) continue;
            OVIntSolution intSolution;
            solver.CalcIntSolution(model, intSolution);
            EXPECT_EQ(1, intSolution.m_nStatus) << file;
            EXPECT_NEAR(std::fabs(integer.objective), intSolution.m_nObjective, 1e-6)
                << inputs[k] << " as " << file;
        }
    }
    RecordProperty("files", files);
    RecordProperty("solved", solved);
    RecordProperty("byCbc", byCbc);
    // GLPK's examples hold packing problems too (misp, queens); the own models all are.
    EXPECT_GE(files, 3 * 60);
    EXPECT_GE(solved, 20);
    if (cbc) {
        EXPECT_GE(byCbc, 2 * 60);
    }
}

}  // namespace

#endif
