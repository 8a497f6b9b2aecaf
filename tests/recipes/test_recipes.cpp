// The README's recipes for several machines, run for real: GNU parallel against an sshd of the
// test's own on a loopback port, and a Slurm array job on a one-node cluster of the test's own
// (munged, slurmctld, slurmd). Every daemon runs from the test's temporary folder, with its own
// configuration, keys and state there, and is ended by its process id; nothing outside the folder
// is changed. They need root and the packages of tools/install-deps.sh's group recipes; without
// them the tests skip, unless ORVANTA_RECIPES_REQUIRED is set (make test-recipes sets it), when
// they fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CsvText.h"
#include "ScopedWorkDir.h"
#include "TestFiles.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using csv_text::WithoutSeconds;
using test_files::Lines;
using test_files::ReadBytes;
using test_files::WriteBytes;

// A daemon started in the foreground, its output in a log file; ended by its process id, with
// SIGTERM and, should it not end within 20 s, SIGKILL.
class Daemon {
public:
    Daemon(std::vector<std::string> arguments, const fs::path& log) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~Daemon() {
        if (pid_ <= 0 || ended_) return;
        kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    // Still running: it has not ended on its own.
    bool Running() const {
        int status = 0;
        if (pid_ > 0 && !ended_ && waitpid(pid_, &status, WNOHANG) != 0) ended_ = true;
        return pid_ > 0 && !ended_;
    }

private:
    pid_t pid_ = -1;
    // Reaped already: its process id may belong to another process now.
    mutable bool ended_ = false;
};

// A bash script's exit status; its output goes where the script sends it.
int Bash(const std::string& script, const std::string& name = "step.sh") {
    WriteBytes(name, script);
    const int status = std::system(("bash " + name + " </dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a shell command prints on stdout (stderr goes along).
std::string Output(const std::string& command) {
    WriteBytes("output.sh", command + "\n");
    std::system("bash output.sh >output.txt 2>&1 </dev/null");
    return ReadBytes("output.txt");
}

// Waits up to the seconds for the condition, checking it every 50 ms.
bool WaitUntil(double seconds, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A loopback port that no one listens on now.
int FreePort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(socket);
    return port;
}

// The body of the README's fenced block after the line "<!-- recipe: NAME -->", with each line
// that sets one of the variables replaced by the value given.
std::string Recipe(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& values) {
    std::istringstream in(ReadBytes(fs::path(ORVANTA_SOURCE_DIR) / "README.md"));
    std::string text;
    bool found = false;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!found) {
            found = line == "<!-- recipe: " + name + " -->";
            continue;
        }
        if (!inside) {
            inside = line.rfind("```", 0) == 0;
            continue;
        }
        if (line == "```") return text;
        for (const auto& [variable, value] : values)
            if (line.rfind(variable + "=", 0) == 0) line = variable + "='" + value + "'";
        text += line + "\n";
    }
    ADD_FAILURE() << "README.md has no recipe " << name;
    return {};
}

// Root and the commands, or a skip (a failure where the recipes are required).
bool Prerequisites(const std::vector<std::string>& commands, std::string& missing) {
    if (geteuid() != 0) missing = "root";
    for (const std::string& command : commands)
        if (std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) != 0)
            missing += (missing.empty() ? "" : ", ") + command;
    return missing.empty();
}

#define REQUIRE_PREREQUISITES(...)                                                          \
    do {                                                                                    \
        std::string missing;                                                                \
        if (!Prerequisites({__VA_ARGS__}, missing)) {                                       \
            if (std::getenv("ORVANTA_RECIPES_REQUIRED") != nullptr)                         \
                FAIL() << "missing: " << missing << " (tools/install-deps.sh recipes)";     \
            GTEST_SKIP() << "missing: " << missing << " (tools/install-deps.sh recipes)";   \
        }                                                                                   \
    } while (false)

const std::string kSolve = ORVANTA_SOLVE_PATH;
const std::string kGenerate = ORVANTA_GENERATE_PATH;

// The files of a folder, name and bytes.
std::vector<std::pair<std::string, std::string>> Files(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.emplace_back(entry.path().filename().string(), ReadBytes(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
}

// Guards the recipe for several machines against what went wrong with it: a program not found
// in a login shell's PATH, a pipeline whose failure is exit 0, solution files left on the
// remote, inputs deleted by --cleanup where the homes are shared (here the local folder is the
// remote login's home), a merged CSV that is not one run's.
TEST(Recipes, GnuParallelOverSsh) {
    REQUIRE_PREREQUISITES("/usr/sbin/sshd", "ssh", "ssh-keygen", "parallel", "rsync", "unshare");
    ScopedWorkDir workDir;
    const std::string d = workDir.Path().string();
    fs::create_directories("run/sshd");
    fs::permissions("run/sshd", fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    fs::create_directories("home");
    fs::create_directories("local");
    ASSERT_EQ(0, Bash("ssh-keygen -q -t ed25519 -N '' -f host_key && "
                      "ssh-keygen -q -t ed25519 -N '' -f user_key && "
                      "cp user_key.pub authorized_keys\n"));
    const int port = FreePort();
    ASSERT_NE(0, port);
    // The login's home and working folder is the temporary folder's home/, for every command.
    WriteBytes("sshd_config",
               "ListenAddress 127.0.0.1\nPort " + std::to_string(port) + "\nHostKey " + d +
                   "/host_key\nPidFile " + d + "/sshd.pid\nAuthorizedKeysFile " + d +
                   "/authorized_keys\nPubkeyAuthentication yes\nPasswordAuthentication no\n"
                   "KbdInteractiveAuthentication no\nUsePAM no\nPermitRootLogin prohibit-password\n"
                   "StrictModes no\nPrintMotd no\nPrintLastLog no\nForceCommand cd " + d +
                   "/home && HOME=" + d + "/home exec bash -c \"$SSH_ORIGINAL_COMMAND\"\n");
    WriteBytes("ssh_config", "Host orvtest\n  HostName 127.0.0.1\n  Port " + std::to_string(port) +
                                 "\n  User root\n  IdentityFile " + d +
                                 "/user_key\n  IdentitiesOnly yes\n  UserKnownHostsFile " + d +
                                 "/known_hosts\n  StrictHostKeyChecking yes\n  BatchMode yes\n");
    WriteBytes("known_hosts",
               "[127.0.0.1]:" + std::to_string(port) + " " + ReadBytes("host_key.pub"));
    // sshd wants its empty folder /run/sshd: in a mount namespace of its own, /run is the
    // temporary folder's run/.
    const Daemon sshd({"unshare", "--mount", "--propagation", "private", "sh", "-c",
                       "mount --bind " + d + "/run /run && exec /usr/sbin/sshd -D -e -f " + d +
                           "/sshd_config"},
                      "sshd.log");
    const std::string ssh = "ssh -F " + d + "/ssh_config";
    ASSERT_TRUE(WaitUntil(20, [&] { return Bash(ssh + " orvtest true 2>/dev/null\n") == 0; }))
        << ReadBytes("sshd.log");

    fs::current_path("home");
    ASSERT_EQ(0, Bash("'" + kGenerate + "' --folder study --series 1 --count 5 --sensors 60\n"));
    const auto inputs = Files("study/output");
    const std::string recipe = Recipe("parallel-ssh", {{"nodes", "2/orvtest"}, {"solve", kSolve}});
    // parallel keeps files of its own in the local HOME: the temporary folder's local/.
    const int status = Bash("export HOME='" + d + "/local' PARALLEL_SSH='" + ssh + "'\n" + recipe +
                                "\n",
                            "../recipe.sh");
    EXPECT_EQ(0, status) << ReadBytes(fs::path(d) / "sshd.log");
    EXPECT_EQ(inputs, Files("study/output"));
    EXPECT_FALSE(fs::exists(".parallel/tmp") && !fs::is_empty(".parallel/tmp"));

    fs::current_path(d);
    fs::create_directories("one");
    fs::copy("home/study", "one/study", fs::copy_options::recursive);
    fs::current_path("one");
    const std::string single =
        Output("'" + kSolve + "' --csv - --time-limit 60 --solutions vectors study/output");
    fs::current_path(d);
    ASSERT_EQ(11u, Lines(single).size()) << single;
    EXPECT_EQ(WithoutSeconds(single), WithoutSeconds(ReadBytes("home/results.csv")));
    EXPECT_EQ(Files("one/vectors"), Files("home/vectors"));
    EXPECT_TRUE(sshd.Running());
}

// Guards the Slurm recipe: each array task solves its slice into its own CSV, a task cancelled
// in the middle of its slice (SIGTERM, as at a time limit) and submitted again goes on where it
// stopped, and the joined CSV and the solution files are those of one run over the series.
TEST(Recipes, SlurmArrayJob) {
    REQUIRE_PREREQUISITES("munged", "munge", "slurmctld", "slurmd", "sbatch", "squeue", "scancel",
                          "sinfo");
    ScopedWorkDir workDir;
    const std::string d = workDir.Path().string();
    fs::create_directories("munge");
    fs::permissions("munge", fs::perms::owner_all);
    for (const char* folder : {"state", "spool", "log", "work"}) fs::create_directories(folder);
    ASSERT_EQ(0,
              Bash("head -c 1024 /dev/urandom > munge/munge.key && chmod 600 munge/munge.key\n"));
    const std::string socket = d + "/munge/munge.socket";
    const Daemon munged({"munged", "-F", "-f", "--key-file=" + d + "/munge/munge.key",
                         "--socket=" + socket, "--pid-file=" + d + "/munge/munged.pid",
                         "--log-file=" + d + "/munge/munged.log",
                         "--seed-file=" + d + "/munge/seed"},
                        "munged.out");
    ASSERT_TRUE(WaitUntil(20, [&] {
        return Bash("munge -S " + socket + " -n | unmunge -S " + socket +
                    " >/dev/null 2>&1\n") == 0;
    })) << ReadBytes("munged.out");

    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string node = host;
    node = node.substr(0, node.find('.'));
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    WriteBytes("slurm.conf",
               "ClusterName=orvtest\nSlurmctldHost=" + node + "(127.0.0.1)\nSlurmctldPort=" +
                   std::to_string(FreePort()) + "\nSlurmdPort=" + std::to_string(FreePort()) +
                   "\nAuthType=auth/munge\nAuthInfo=socket=" + socket +
                   "\nCredType=cred/munge\nSlurmUser=root\nSlurmdUser=root\nStateSaveLocation=" +
                   d + "/state\nSlurmdSpoolDir=" + d + "/spool\nSlurmctldPidFile=" + d +
                   "/slurmctld.pid\nSlurmdPidFile=" + d + "/slurmd.pid\nSlurmctldLogFile=" + d +
                   "/log/slurmctld.log\nSlurmdLogFile=" + d +
                   "/log/slurmd.log\nProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
                   "JobAcctGatherType=jobacct_gather/none\nSchedulerType=sched/backfill\n"
                   "SelectType=select/cons_tres\nSelectTypeParameters=CR_Core\nReturnToService=2\n"
                   "MpiDefault=none\nNodeName=" + node + " NodeAddr=127.0.0.1 CPUs=" +
                   std::to_string(cpus) + " State=UNKNOWN\nPartitionName=debug Nodes=" + node +
                   " Default=YES MaxTime=INFINITE State=UP\n");
    const std::string conf = d + "/slurm.conf";
    const std::string slurm = "export SLURM_CONF='" + conf + "'\n";
    const Daemon slurmctld({"slurmctld", "-D", "-f", conf}, "slurmctld.out");
    const Daemon slurmd({"slurmd", "-D", "-f", conf, "-N", node}, "slurmd.out");
    ASSERT_TRUE(WaitUntil(60, [&] { return Output(slurm + "sinfo -h -o %T").find("idle") == 0; }))
        << ReadBytes("log/slurmctld.log") << ReadBytes("log/slurmd.log");

    fs::current_path("work");
    // Twelve models that take a while each and end proven optimal: the same lines on any load.
    ASSERT_EQ(0, Bash("'" + kGenerate + "' --folder study --series 1 --count 12 --sensors 400\n"));
    WriteBytes("series.sh", Recipe("slurm-script", {{"solve", kSolve}}));
    const std::vector<std::string> commands = Lines(Recipe("slurm-commands", {}));
    ASSERT_EQ(3u, commands.size());
    const auto jobOf = [](const std::string& submitted) {
        const std::string text = "Submitted batch job ";
        if (submitted.rfind(text, 0) != 0) return std::string();
        return submitted.substr(text.size(), submitted.find('\n') - text.size());
    };
    const auto ended = [&](const std::string& job) {
        return WaitUntil(300, [&] { return Output(slurm + "squeue -h -j " + job).empty(); });
    };

    // All tasks; task 2 cancelled once its first input's lines are in its CSV.
    const std::string submitted = Output(slurm + commands[0]);
    const std::string job = jobOf(submitted);
    ASSERT_FALSE(job.empty()) << submitted;
    const fs::path shard2 = "results/shard-2.csv";
    ASSERT_TRUE(WaitUntil(120, [&] { return Lines(ReadBytes(shard2)).size() >= 3; }))
        << ReadBytes(shard2);
    EXPECT_EQ(0, Bash(slurm + "scancel " + job + "_2\n"));
    ASSERT_TRUE(ended(job));
    const std::size_t cut = Lines(ReadBytes(shard2)).size();
    ASSERT_LT(cut, 7u) << "task 2 ended before it was cancelled: nothing left to go on with";
    EXPECT_EQ(7u, Lines(ReadBytes("results/shard-1.csv")).size());
    // The task's own stderr says what it left unsolved.
    EXPECT_NE(std::string::npos,
              ReadBytes("series-" + job + "_2.out").find("orvanta-solve: stopped: "))
        << ReadBytes("series-" + job + "_2.out");

    // Task 2 again, then the slices joined.
    const std::string again = jobOf(Output(slurm + commands[1]));
    ASSERT_FALSE(again.empty());
    ASSERT_TRUE(ended(again));
    EXPECT_EQ(7u, Lines(ReadBytes(shard2)).size()) << ReadBytes(shard2);
    ASSERT_EQ(0, Bash(commands[2] + "\n"));

    fs::current_path(d);
    fs::create_directories("one");
    fs::copy("work/study", "one/study", fs::copy_options::recursive);
    fs::current_path("one");
    // Its lines only: a run this long says how far it has come on stderr.
    const std::string single = Output("'" + kSolve +
                                      "' --csv - --time-limit 60 --solutions vectors study/output"
                                      " 2>/dev/null");
    fs::current_path(d);
    ASSERT_EQ(25u, Lines(single).size()) << single;
    EXPECT_EQ(WithoutSeconds(single), WithoutSeconds(ReadBytes("work/results.csv")));
    EXPECT_EQ(Files("one/vectors"), Files("work/vectors"));
    EXPECT_TRUE(munged.Running() && slurmctld.Running() && slurmd.Running());
}

}  // namespace
