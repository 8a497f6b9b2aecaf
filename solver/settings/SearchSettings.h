// The tuning of the integer search in one record: the defaults are the shipped values, and every
// setting has a name, a description and a range, so that a benchmark can vary any of them from
// its command line (bench/DECISIONS.md names the figure behind each default). Internal: hosts
// see none of it.
#ifndef ORVANTA_SOLVER_SEARCHSETTINGS_H
#define ORVANTA_SOLVER_SEARCHSETTINGS_H

#include <array>
#include <string>
#include <variant>
#include <vector>

namespace orvanta_solver {

struct SearchSettings {
    // Diving (Rounding.h): the share of the fractional columns raised per LP solve, and the most
    // LP solves (bench/DECISIONS.md#dive-share).
    double diveShare = 0.05;
    long long diveRounds = 200;

    // The local search (LocalSearch.h): steps without a better solution before it goes back to
    // the best one, the most columns a step forces up, and the most candidates a move pairs
    // (bench/DECISIONS.md#local-search).
    long long stepsFromBest = 200;
    long long mostForced = 4;
    long long mostCandidates = 64;

    // Dense enough that CBC's preprocessing costs more than it saves, and that the local search
    // is left out: this share of the kept rows' cells are 1s (bench/DECISIONS.md#dense-share).
    double denseShare = 0.1;
    // CglPreProcess's passes on the sparse models.
    long long preprocessPasses = 5;

    // The node budget of the short search and of the first round's searches: budgetCells / (kept
    // rows x columns), within [leastBudget, mostBudget] (bench/DECISIONS.md#node-budget).
    double budgetCells = 6e8;
    long long leastBudget = 1000;
    long long mostBudget = 20000;

    // Each round searches a neighbourhood of the incumbent for each of the first shareCount
    // shares of its agreeing columns set free, for neighbourhoodNodes nodes each; from three
    // threads on one more such set per thread beyond two, up to mostNeighbourhoodSets
    // (bench/DECISIONS.md#neighbourhoods, #neighbourhood-sets).
    std::array<double, 8> shares{{0.02, 0.05, 0.10, 0.15, 0.05, 0.05, 0.05, 0.05}};
    long long shareCount = 4;
    long long neighbourhoodNodes = 1000;
    long long mostNeighbourhoodSets = 4;

    // The local search's effort after the short search and in each of its searches a round, in
    // nodes of the budget, and its searches a round (bench/DECISIONS.md#local-search).
    double localNodesFirst = 1;
    double localNodes = 2;
    long long localSearches = 2;

    // The search at the bound runs this many times the round's budget
    // (bench/DECISIONS.md#bound-budgets).
    long long boundBudgets = 4;
    // With several threads the search at the bound runs on CBC's deterministic threads, this
    // many per thread of the solve, and once only the proof is left (1) alone in its rounds
    // (bench/DECISIONS.md#bound-threads).
    double boundThreadShare = 1.5;
    long long proofAlone = 1;
    // One short of the bound, only the proof or a solution at the bound is left, which the
    // search at the bound seeks on the problem most cut down. 0: on one thread the round's other
    // searches run beside it; 1: on one thread too, it runs alone in its rounds; 2: and the short
    // search is left out where the opening leaves the incumbent one short, at every thread
    // count; 3: and on one thread a round whose search at the bound lowers the bound ends there,
    // so that the next starts from it (bench/DECISIONS.md#midsize-rounds, #one-short-paired).
    long long oneShort = 1;
    // 1: with several threads the short search, too, runs its tree on CBC's deterministic
    // threads; more cores busy, no better results (bench/DECISIONS.md#short-threads).
    long long shortOnThreads = 0;
    // 1: with several threads the short search is left out and the rounds start at once, their
    // search above the incumbent taking its place beside the others (bench/DECISIONS.md#busy).
    long long shortInRounds = 0;
    // 1: with several threads the short search runs beside the rounds' search at the bound,
    // which goes on from there into the rounds (bench/DECISIONS.md#busy).
    long long shortBesideBound = 0;
    // With several threads, K, searches beside the short search on the other threads, whose
    // results join its own at its end (bench/DECISIONS.md#four-threads): 1, the search at the
    // bound on CBC's deterministic threads, besideThreadShare x (K - 1) of them (with the short
    // search's own, K busy at most), for shortBesideBudgets times the budget, going on from
    // there into the rounds on those threads; 2, the neighbourhood searches around the diving
    // incumbent; 0, none (bench/DECISIONS.md#four-threads-quiet).
    long long shortBeside = 0;
    long long shortBesideBudgets = 1;
    double besideThreadShare = 1;

    // CBC's strong branching: candidates, and the branchings before the pseudo costs are trusted.
    long long strongCandidates = 5;
    long long trustAfter = 10;
    // The most dual simplex iterations of one strong branching solve (0: CBC's own limit;
    // bench/DECISIONS.md#cliques-tree).
    long long strongIterations = 0;

    // The root phase (RootPhase.h) on problems of at most rootPhaseCells cells in their kept rows
    // (0: never): CglPreProcess's passes (0: none), 1 for CBC's cut generators at the root, its
    // node limit, and 1 when it takes the place of the short search
    // (bench/DECISIONS.md#root-phase).
    double rootPhaseCells = 360000;
    long long rootPhasePasses = 0;
    long long rootPhaseCuts = 0;
    long long rootPhaseNodes = 0;
    long long rootPhaseInstead = 0;
    // 1 for a second attempt of the root phase when the first leaves the problem open, with its
    // own CglPreProcess passes (0: none), cuts (1: CBC's generators) and node limit
    // (bench/DECISIONS.md#root-phase).
    long long rootPhase2 = 1;
    long long rootPhase2Passes = 5;
    long long rootPhase2Cuts = 0;
    long long rootPhase2Nodes = 50;
    // 1 for a third attempt when the second leaves the problem open with the bound at least
    // rootPhase3Gap above the incumbent: the second's passes and cuts without the incumbent's
    // cutoff, with its own node limit (bench/DECISIONS.md#root-phase).
    long long rootPhase3 = 1;
    long long rootPhase3Gap = 2;
    long long rootPhase3Nodes = 50;
    // 1: the third attempt comes before the second when the first leaves the bound at least
    // rootPhase3FirstGap above the incumbent, so that the pump without the cutoff climbs first
    // where the room under the bound calls for it; 2: the same, and the second is then left out;
    // 0 (shipped): the second, then the third (bench/DECISIONS.md#midsize-widened).
    long long rootPhase3First = 0;
    long long rootPhase3FirstGap = 3;

    // 1: CLP keeps its work regions between the nodes of every tree search
    // (bench/DECISIONS.md#work-regions).
    long long keepWorkRegions = 1;
    // 1: in the tree searches (TreeSearch.h) CLP's fast dual, which strong branching runs from
    // each candidate's hot start, stops at its first refactorization, as the cbc program's
    // default has it (bench/DECISIONS.md#node-throughput).
    long long strongFirstFactorization = 0;
    // 0: in the tree searches CBC's diving on the coefficients runs at the root only, not at the
    // other nodes, where it takes a third of the short search's time on the large sensor models
    // (bench/DECISIONS.md#node-throughput).
    long long treeDiving = 1;

    // 1: CBC's branch and cut (its cut generators where they pay, the pump as the cbc program
    // tunes it, RINS) as one more search of the rounds, for anything better than the incumbent,
    // with branchAndCutBudgets times the round's budget, after CglPreProcess with
    // branchAndCutPasses passes (0: on the problem as it is) (bench/DECISIONS.md#branch-and-cut).
    long long branchAndCut = 0;
    long long branchAndCutBudgets = 1;
    long long branchAndCutPasses = 5;
    // 1: the short search runs as that branch and cut.
    long long shortBranchAndCut = 0;

    // Cliques (Cliques.h): 1 to grow the rows of right part 1 into maximal cliques of the
    // conflict graph for the LP; then at most cliqueRounds rounds at the root of at most
    // cliqueCuts cliques that the LP violates each (bench/DECISIONS.md#cliques).
    long long cliques = 1;
    long long cliqueRounds = 20;
    long long cliqueCuts = 2000;
    // Where every row has right part 1 (and the matrix is not dense), a local search from the
    // dive's incumbent before the root phase, up to the bound, with this effort in nodes of the
    // budget (0: none). Then, 1: where the LP's optimum is a whole number and the incumbent is
    // at most cliqueDiveGap below it, a second dive, depth first, that fixes one column at a time
    // to 1, or to 0 where the LP falls below one more than the incumbent, for at most
    // cliqueDiveSolves LP solves (bench/DECISIONS.md#cliques-primal).
    double cliqueLocalFirst = 0.05;
    long long cliqueDive = 1;
    long long cliqueDiveGap = 4;
    long long cliqueDiveSolves = 1000;
    // Where every row has right part 1 (and the matrix is not dense) and the bound lies at least
    // cliqueProofGap above the incumbent (0: never), the tree searches are mostly the proof:
    // their LP without the rows slack at the root whose pairs the rows kept hold (treeSlackRows
    // 1: in every tree search, 2: but the root phase's, 0: none), CglClique at their nodes every
    // treeCliqueCuts nodes (0: never, -1: where CBC finds it pays), proofStrong strong branching
    // candidates, none from proofStrongGap under the bound on (0: never)
    // (bench/DECISIONS.md#cliques-tree).
    long long cliqueProofGap = 1;
    long long treeSlackRows = 1;
    long long treeCliqueCuts = 1;
    long long proofStrong = 1;
    long long proofStrongGap = 3;
};

// One setting: its name, what it does, its range, and where it lives in SearchSettings.
struct SettingRecord {
    const char* name;
    const char* description;
    double least;
    double most;
    std::variant<double SearchSettings::*, long long SearchSettings::*, int> where;  // int: shares
};

// Every setting, in the order of SearchSettings.
std::vector<SettingRecord> SettingRecords();

// Sets the named setting to value; on an unknown name, a value out of range or a fraction for a
// whole setting, leaves the settings as they are and says why in problem.
bool SetSetting(SearchSettings& settings, const std::string& name, double value,
                std::string& problem);

// The same from the text NAME=VALUE (VALUE in the C locale's form, read without the host's
// locale), as a command line gives it.
bool SetSetting(SearchSettings& settings, const std::string& assignment, std::string& problem);

// The setting's value, for a record of SettingRecords().
double SettingValue(const SearchSettings& settings, const SettingRecord& record);

}  // namespace orvanta_solver

#endif
