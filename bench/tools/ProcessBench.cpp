// The command-line programs as whole processes, each beside the program it is measured against:
// `velmora-host --unattended add-user` on a 100,000-entry book against `velmora-host --help`
// plus the sqlite3 shell doing the same durable transaction; `calllog-dump` of a 100,000-record
// call.log against `cat` of the file; the headless `import` and `calls`; and, where slapd is
// installed, `uls-query` against `ldapsearch -z 25` of the same filter on a directory of
// 10,000 generated users. add-user and the shell run once more on a copy of the book in
// /dev/shm, where a sync is free, to show the start-up apart from the disk. Every run is a fresh
// process with its output to /dev/null; the rows are run in turn, round after round, so a load
// that changes over time falls on all of them alike, and each row reports its median.
// Usage: tools_process_bench [ROUNDS [BIN]]; BIN is another build's program folder (holding
// velmora-host, velmora.so, calllog-dump and uls-query) to measure instead of this one's.
#include "CallLogWriter.h"
#include "platform/uls/UlsQueryText.h"
#include "platform/uls/UlsSchemaMapping.h"
#include "store/CAddresses.h"
#include "support/BookFiller.h"
#include "support/OrderTakingList.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 100000;
constexpr std::int32_t kCalls = 100000;

struct Row {
    std::string label;
    std::vector<std::string> argv;
    std::vector<double> ms;
    int alsoDone = 0;  // an exit status besides 0 that means the work was done
};

// Runs the program to its end with stdin and stderr on /dev/null and stdout to `output`; the
// wall time in ms, or a negative time when it could not be started or failed.
double Run(const std::vector<std::string>& args, const std::string& output = "/dev/null",
           int alsoDone = 0) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, fd == 1 ? output.c_str() : "/dev/null",
                                         fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const bool done =
        WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == alsoDone);
    return done ? ms : -1;
}

// The last line of a file, empty when there is none.
std::string LastLine(const std::string& file) {
    std::string line, last;
    if (std::FILE* in = std::fopen(file.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, in)) {
            line = buffer;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (!line.empty()) last = line;
        }
        std::fclose(in);
    }
    return last;
}

// A local directory of generated users for the rounds, stopped when the benchmark ends.
class Directory {
  public:
    explicit Directory(const std::filesystem::path& folder) : m_folder(folder / "slapd") {
        const std::string ldif = (folder / "users.ldif").string();
        const std::string started = (folder / "started.txt").string();
        if (Run({VELMORA_ULS_LDIF_PATH, "10000"}, ldif) < 0 ||
            Run({VELMORA_DIRECTORY_TOOLS "/start-directory", m_folder.string(), "--ldif", ldif},
                started) < 0)
            return;
        m_port = LastLine(started);
    }
    ~Directory() {
        if (!m_port.empty()) Run({VELMORA_DIRECTORY_TOOLS "/stop-directory", m_folder.string()});
    }
    const std::string& Port() const { return m_port; }

  private:
    std::filesystem::path m_folder;
    std::string m_port;
};

// A copy of a book in /dev/shm, removed when the benchmark ends; no file when there is no
// such folder.
class MemoryCopy {
  public:
    explicit MemoryCopy(const std::string& book) {
        char folder[] = "/dev/shm/velmora-bench-XXXXXX";
        if (!::mkdtemp(folder)) return;
        m_folder = folder;
        std::error_code error;
        std::filesystem::copy_file(book, m_folder / "address.mdb", error);
        if (!error) m_file = (m_folder / "address.mdb").string();
    }
    ~MemoryCopy() {
        std::error_code error;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, error);
    }
    const std::string& File() const { return m_file; }

  private:
    std::filesystem::path m_folder;
    std::string m_file;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
    testing_support::TempDir folder;
    // The programs run in the benchmark's folder, so whatever they leave stays there.
    const testing_support::CurrentDirectory cwd(folder.Path());
    // The host's registry and call log are the benchmark's own.
    ::setenv("VELMORA_CONFIG_DIR", (folder / "config").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const std::string book = (folder / "address.mdb").string();
    {
        CAddresses store(book);
        if (!store.OpenOrCreate()) {
            std::fprintf(stderr, "cannot create %s\n", book.c_str());
            return 1;
        }
    }
    if (!testing_support::FillBook(
            book, kEntries, [](int id) { return "Entry " + std::to_string(id); }, "10.0.0.1")) {
        std::fprintf(stderr, "cannot fill %s\n", book.c_str());
        return 1;
    }
    {
        // Shown once, as a user's book is: it keeps its list order.
        CAddresses store(book);
        testing_support::OrderTakingList list;
        if (!store.OpenOrCreate() || !store.FillAddressList(list) || !list.inOrder) {
            std::fprintf(stderr, "cannot make the list order of %s\n", book.c_str());
            return 1;
        }
    }
    const std::string log = (folder / "call.log").string();
    if (!calllog_generator::WriteBytes(log, calllog_generator::EncodeCallLog(
                                                kCalls, calllog_generator::SampleRecords(kCalls))))
        return 1;
    const std::string card =
        folder
            .WriteFile("card.vcf",
                       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;Ann\r\nFN:Ann Smith\r\n"
                       "TEL;WORK:555-0100\r\nEND:VCARD\r\n")
            .string();
    const std::string bin = argc > 2 ? argv[2] : "";
    const std::string host = bin.empty() ? VELMORA_HOST_PATH : bin + "/velmora-host";
    const std::string dump = bin.empty() ? VELMORA_CALLLOG_DUMP_PATH : bin + "/calllog-dump";
    const std::string query = bin.empty() ? VELMORA_ULS_QUERY_PATH : bin + "/uls-query";
    // The first run registers the module: done here, outside the rounds.
    if (Run({host, "register"}) < 0) {
        std::fprintf(stderr, "velmora-host register failed\n");
        return 1;
    }
    // The shell's transaction is the one AddUser makes: the next ID and the row, synchronous.
    const std::string sql =
        "PRAGMA synchronous = FULL; BEGIN IMMEDIATE; INSERT INTO \"Table1\" "
        "(\"ID\", \"Name\", \"Address\", \"Connect Type\", \"Bandwidth\") SELECT "
        "coalesce(max(\"ID\"), 0) + 1, 'Ann Smith', '10.0.0.1', 'TCP/IP', '0' FROM \"Table1\"; "
        "COMMIT;";
    const Directory directory(folder.Path());
    // The same book in memory, where a sync costs nothing: what is left is the start-up.
    const MemoryCopy memory(book);
    std::vector<Row> rows = {
        {"velmora-host --help", {host, "--help"}, {}},
        {"sqlite3 shell: AddUser's transaction", {"sqlite3", book, sql}, {}},
        {"velmora-host --unattended add-user",
         {host, "--unattended", "add-user", "Ann Smith", "10.0.0.1", "TCP/IP", "--database", book},
         {}},
        {"velmora-host import CARD (headless)", {host, "import", card, "--database", book}, {}},
        {"velmora-host calls", {host, "calls"}, {}},
        {"cat call.log", {"cat", log}, {}},
        {"calllog-dump call.log", {dump, log}, {}},
    };
    if (!directory.Port().empty()) {
        using platform::uls::UlsConnectionSettings;
        const std::string filter =
            platform::uls::UlsSchemaMapping::For(UlsConnectionSettings::Schema::Uls)
                .Filter(platform::uls::ParseQueryText("Ann"));
        rows.push_back(
            {"uls-query 127.0.0.1 PORT Ann", {query, "127.0.0.1", directory.Port(), "Ann"}, {}});
        rows.push_back(
            {"ldapsearch -z 25 (the same filter)",
             {"ldapsearch", "-x", "-LLL", "-H", "ldap://127.0.0.1:" + directory.Port() + "/", "-b",
              "o=uls", "-z", "25", filter},
             {},
             4});  // more matches than the 25 asked for
    } else {
        std::fprintf(stderr, "no directory could be started: uls-query is not timed\n");
    }
    if (!memory.File().empty()) {
        rows.push_back(
            {"in memory: sqlite3 shell's transaction", {"sqlite3", memory.File(), sql}, {}});
        rows.push_back({"in memory: velmora-host add-user",
                        {host, "--unattended", "add-user", "Ann Smith", "10.0.0.1", "TCP/IP",
                         "--database", memory.File()},
                        {}});
    }
    for (int round = 0; round < rounds; ++round) {
        for (Row& row : rows) {
            const double ms = Run(row.argv, "/dev/null", row.alsoDone);
            if (ms < 0) {
                std::fprintf(stderr, "failed: %s\n", row.label.c_str());
                return 1;
            }
            row.ms.push_back(ms);
        }
    }
    std::printf("%-42s %10s %10s %10s\n", "process (100,000 entries / records)", "median ms",
                "min ms", "max ms");
    for (const Row& row : rows) {
        std::printf("%-42s %10.2f %10.2f %10.2f\n", row.label.c_str(), Median(row.ms),
                    *std::min_element(row.ms.begin(), row.ms.end()),
                    *std::max_element(row.ms.begin(), row.ms.end()));
    }
    const auto median = [&rows](const std::string& label) {
        for (const Row& row : rows) {
            if (row.label == label) return Median(row.ms);
        }
        return 0.0;
    };
    const double help = median("velmora-host --help");
    std::printf("add-user / (--help + sqlite3 transaction): %.2f\n",
                median("velmora-host --unattended add-user") /
                    (help + median("sqlite3 shell: AddUser's transaction")));
    if (!memory.File().empty())
        std::printf("in memory: add-user / (--help + sqlite3 transaction): %.2f\n",
                    median("in memory: velmora-host add-user") /
                        (help + median("in memory: sqlite3 shell's transaction")));
    std::printf("calllog-dump / cat: %.2f\n",
                median("calllog-dump call.log") / median("cat call.log"));
    if (!directory.Port().empty())
        std::printf(
            "uls-query / ldapsearch -z 25: %.2f\n",
            median("uls-query 127.0.0.1 PORT Ann") / median("ldapsearch -z 25 (the same filter)"));
    return 0;
}
