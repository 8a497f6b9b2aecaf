/*
 * Maps textual setting names to members of SearchSettings, so that a search parameter can be
 * listed, read and changed by name. One table holds a record per setting with its name,
 * description, permitted range and the place of its value: a pointer to a double or long long
 * member, or an index into the shares array. Reading and writing both resolve that place in the
 * same way. An assignment text is split and parsed first, then goes through the same checked write
 * as a name with a number, which leaves the settings untouched when it refuses.
 */
#include "SearchSettings.h"

#include <charconv>
#include <cmath>

namespace orvanta_solver {

namespace {

using S = SearchSettings;

// Each record gives name, description, least, most and the place of the value; both ends of the
// range are permitted. A new setting needs its record here to be reachable by name. The table is
// put together in three steps because the shares come from a loop, which an initializer list
// cannot hold, and their records stand between the two literal lists.
std::vector<SettingRecord> TheRecords() {
    std::vector<SettingRecord> records{
        {"diveShare", "share of the fractional columns that diving raises per LP solve", 0, 1,
         &S::diveShare},
        {"diveRounds", "most LP solves of a dive", 1, 1e6, &S::diveRounds},
        {"stepsFromBest", "local search steps without a better solution before going back",
         1, 1e12, &S::stepsFromBest},
        {"mostForced", "most columns a local search step forces up", 1, 1e6, &S::mostForced},
        {"mostCandidates", "most columns whose pairs a local search move tries", 2, 1e6,
         &S::mostCandidates},
        {"denseShare", "share of 1s from which a problem counts as dense", 0, 1, &S::denseShare},
        {"preprocessPasses", "CglPreProcess passes on problems that are not dense", 1, 100,
         &S::preprocessPasses},
        {"budgetCells", "cells whose share of a node gives the first node budget", 1, 1e15,
         &S::budgetCells},
        {"leastBudget", "least first node budget", 1, 1e9, &S::leastBudget},
        {"mostBudget", "most first node budget", 1, 1e9, &S::mostBudget},
    };
    // One name per entry of the shares array, matched by position: share1 stands for index 0,
    // share8 for index 7. This list, the size of the array and the upper limit 8 of shareCount
    // have to change together, since the loop below takes its count from the array and not from
    // this list.
    static const char* const kShareNames[] = {"share1", "share2", "share3", "share4",
                                              "share5", "share6", "share7", "share8"};
    // The count comes from a default-constructed SearchSettings. Here the place of the value is
    // the int k, which picks the third alternative of the record's variant instead of a member
    // pointer.
    for (int k = 0; k < static_cast<int>(S{}.shares.size()); ++k)
        records.push_back({kShareNames[k], "share of agreeing columns freed in a neighbourhood",
                           0, 1, k});
    // Where the member is a long long, a range of 0 to 1 works as a switch: the whole-number test
    // in SetSetting leaves just 0 and 1. The descriptions also end up in the out-of-range message,
    // so they should tell a user what the values mean, special ones such as 0 or -1 included.
    const std::vector<SettingRecord> rest{
        {"shareCount", "neighbourhoods of one set: the first shareCount shares", 0, 8,
         &S::shareCount},
        {"neighbourhoodNodes", "node budget of a neighbourhood search", 1, 1e9,
         &S::neighbourhoodNodes},
        {"mostNeighbourhoodSets", "most sets of neighbourhoods a round, with many threads", 1,
         1e3, &S::mostNeighbourhoodSets},
        {"localNodesFirst", "local search effort after the short search, in nodes", 0, 1e6,
         &S::localNodesFirst},
        {"localNodes", "effort of each local search of a round, in nodes", 0, 1e6,
         &S::localNodes},
        {"localSearches", "local searches a round", 0, 100, &S::localSearches},
        {"boundBudgets", "node budgets of the search at the bound a round", 1, 1e6,
         &S::boundBudgets},
        {"boundThreadShare", "CBC threads of the search at the bound per thread of the solve",
         0, 16, &S::boundThreadShare},
        {"proofAlone", "1: one short of the bound, the search at the bound runs alone", 0, 1,
         &S::proofAlone},
        {"oneShort", "one short of the bound: 1 the bound's search alone on one thread too, "
                     "2 and no short search, 3 and a lowered bound ends the round", 0, 3,
         &S::oneShort},
        {"shortOnThreads", "1: the short search runs on CBC's threads too", 0, 1,
         &S::shortOnThreads},
        {"shortInRounds", "1: with several threads the rounds take the short search's place",
         0, 1, &S::shortInRounds},
        {"shortBesideBound", "1: with several threads the short search beside the bound's", 0,
         1, &S::shortBesideBound},
        {"shortBeside", "beside the short search: 1 the bound's search, 2 neighbourhoods", 0, 2,
         &S::shortBeside},
        {"shortBesideBudgets", "node budgets of the search at the bound beside the short search",
         1, 1e6, &S::shortBesideBudgets},
        {"besideThreadShare",
         "CBC threads of the search at the bound beside the short search per thread left", 0, 16,
         &S::besideThreadShare},
        {"strongCandidates", "CBC's strong branching candidates", 0, 1000, &S::strongCandidates},
        {"trustAfter", "CBC's branchings before the pseudo costs are trusted", 0, 1000,
         &S::trustAfter},
        {"strongIterations", "most iterations of a strong branching solve (0: CBC's)", 0, 1e6,
         &S::strongIterations},
        {"rootPhaseCells", "most kept cells of a problem for the root phase (0: never)", 0, 1e8,
         &S::rootPhaseCells},
        {"rootPhasePasses", "CglPreProcess passes of the root phase (0: none)", 0, 100,
         &S::rootPhasePasses},
        {"rootPhaseCuts", "1: CBC's cut generators at the root phase's root", 0, 1,
         &S::rootPhaseCuts},
        {"rootPhaseNodes", "node limit of the root phase", 0, 1e9, &S::rootPhaseNodes},
        {"rootPhaseInstead", "1: the root phase takes the place of the short search", 0, 1,
         &S::rootPhaseInstead},
        {"rootPhase2", "1: a second attempt of the root phase when the first leaves it open", 0,
         1, &S::rootPhase2},
        {"rootPhase2Passes", "CglPreProcess passes of the second attempt (0: none)", 0, 100,
         &S::rootPhase2Passes},
        {"rootPhase2Cuts", "1: CBC's cut generators in the second attempt", 0, 1,
         &S::rootPhase2Cuts},
        {"rootPhase2Nodes", "node limit of the second attempt", 0, 1e9, &S::rootPhase2Nodes},
        {"rootPhase3", "1: a third attempt, without the incumbent's cutoff, after the second", 0,
         1, &S::rootPhase3},
        {"rootPhase3Gap", "least units from the incumbent to the bound for the third attempt", 1,
         1e9, &S::rootPhase3Gap},
        {"rootPhase3Nodes", "node limit of the third attempt", 0, 1e9, &S::rootPhase3Nodes},
        {"rootPhase3First", "1: the third attempt runs before the second, 2: in its place", 0, 2,
         &S::rootPhase3First},
        {"rootPhase3FirstGap", "least units from the incumbent to the bound for the third first",
         1, 1e9, &S::rootPhase3FirstGap},
        {"keepWorkRegions", "1: CLP keeps its work regions between the nodes", 0, 1,
         &S::keepWorkRegions},
        {"strongFirstFactorization",
         "1: strong branching's fast dual stops at its first refactorization", 0, 1,
         &S::strongFirstFactorization},
        {"treeDiving", "0: the tree searches dive on the coefficients at the root only", 0, 1,
         &S::treeDiving},
        {"branchAndCut", "1: CBC's branch and cut as one more search of the rounds", 0, 1,
         &S::branchAndCut},
        {"branchAndCutBudgets", "node budgets of the branch and cut a round", 1, 1e6,
         &S::branchAndCutBudgets},
        {"branchAndCutPasses", "CglPreProcess passes of the branch and cut (0: none)", 0, 100,
         &S::branchAndCutPasses},
        {"shortBranchAndCut", "1: the short search runs as CBC's branch and cut", 0, 1,
         &S::shortBranchAndCut},
        {"cliques", "1: rows of right part 1 grown into maximal cliques for the LP", 0, 1,
         &S::cliques},
        {"cliqueRounds", "most rounds of violated cliques added at the root", 0, 1e6,
         &S::cliqueRounds},
        {"cliqueCuts", "most violated cliques added a round", 1, 1e9, &S::cliqueCuts},
        {"cliqueLocalFirst",
         "on clique rows only, a local search's effort before the root phase, in nodes", 0, 1e6,
         &S::cliqueLocalFirst},
        {"cliqueDive", "1: on clique rows only, a dive that fixes one column at a time", 0, 1,
         &S::cliqueDive},
        {"cliqueDiveGap", "most the incumbent may lie below the bound for that dive to run", 0,
         1e9, &S::cliqueDiveGap},
        {"cliqueDiveSolves", "most LP solves of that dive", 1, 1e9, &S::cliqueDiveSolves},
        {"cliqueProofGap", "on clique rows the trees prove this far under the bound (0: never)",
         0, 1e9, &S::cliqueProofGap},
        {"treeSlackRows", "those trees without the rows slack at the root (2: but the root phase)",
         0, 2, &S::treeSlackRows},
        {"treeCliqueCuts", "CglClique in those trees every N nodes (-1: where it pays)", -1, 1e6,
         &S::treeCliqueCuts},
        {"proofStrong", "CBC's strong branching candidates in those trees", 0, 1000,
         &S::proofStrong},
        {"proofStrongGap", "no strong branching in those trees this far under the bound (0: never)",
         0, 1e9, &S::proofStrongGap},
    };
    // Appending keeps the order of the literals, so a listing shows the settings as they are
    // written above.
    records.insert(records.end(), rest.begin(), rest.end());
    return records;
}

}  // namespace

// Builds a fresh table on every call and hands it over by value, so a caller may sort or filter
// its copy without affecting later lookups.
std::vector<SettingRecord> SettingRecords() { return TheRecords(); }

// The record must come from the table, as its place is followed without a check of name or range.
double SettingValue(const SearchSettings& settings, const SettingRecord& record) {
    // get_if gives a pointer to the stored member pointer, hence two stars: the inner one fetches
    // the member pointer, and .* applies it to settings.
    if (const auto* real = std::get_if<double S::*>(&record.where)) return settings.**real;
    if (const auto* whole = std::get_if<long long S::*>(&record.where))
        return static_cast<double>(settings.**whole);
    // Neither kind of member pointer matched, so the place is an index into shares; std::get
    // throws if the variant ever gains another alternative that is not handled above.
    return settings.shares[static_cast<size_t>(std::get<int>(record.where))];
}

// Returns true once the value is stored. On false, problem holds the reason and settings is
// unchanged, because every test comes before the write; on success problem is not touched.
bool SetSetting(SearchSettings& settings, const std::string& name, double value,
                std::string& problem) {
    // Names are compared exactly, case included, and the first match decides, so a second record
    // of the same name would never be reached.
    for (const SettingRecord& record : SettingRecords()) {
        if (name != record.name) continue;
        // Written as a negated conjunction so that NaN, which fails every comparison, is refused
        // too. For shareCount, with its range 0 to 8, the value 8 passes and 9 does not.
        if (!(value >= record.least && value <= record.most)) {
            problem = name + " is out of its range (" + record.description + ")";
            return false;
        }
        if (const auto* real = std::get_if<double S::*>(&record.where)) {
            settings.**real = value;
        } else if (const auto* whole = std::get_if<long long S::*>(&record.where)) {
            // A fraction is refused rather than cut off: 2.5 has the floor 2 and fails, while 300
            // passes, also when it was written as 3e2.
            if (std::floor(value) != value) {
                problem = name + " takes a whole number";
                return false;
            }
            // The range test above makes this conversion well defined: the largest upper limit in
            // the table is 1e15, which fits a long long and is also exact as a double, so
            // SettingValue gives back the same number.
            settings.**whole = static_cast<long long>(value);
        } else {
            settings.shares[static_cast<size_t>(std::get<int>(record.where))] = value;
        }
        return true;
    }
    problem = "no setting named " + name;
    return false;
}

// Splits at the first equals sign, so a=b=1 has the value text b=1 and is refused as not a number.
bool SetSetting(SearchSettings& settings, const std::string& assignment, std::string& problem) {
    const size_t equals = assignment.find('=');
    double value = 0;
    const char* end = assignment.data() + assignment.size();
    // The npos test has to come first: npos + 1 wraps to 0, and the number would then be read from
    // the start of the text. Comparing ptr with end demands that nothing follows the number, so 3x
    // is refused, and so is a value with a leading space or plus sign, which from_chars does not
    // accept. The decimal separator is a point whatever the locale.
    if (equals == std::string::npos ||
        std::from_chars(assignment.data() + equals + 1, end, value).ptr != end) {
        problem = "a setting is NAME=VALUE";
        return false;
    }
    // The name is passed on as written, spaces included; an unknown or empty one gets its message
    // from the overload above, as do range and whole-number failures.
    return SetSetting(settings, assignment.substr(0, equals), value, problem);
}

}  // namespace orvanta_solver
