// vollary-ranking-server: argument parsing and signal handling around the server library.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/platform/platform.h"
#include "server/ranking_server.h"
#include "server/redis_ranking_storage.h"
#include "server/request_checks.h"
#include "server/seed_players.h"
#include "server/sqlite_ranking_storage.h"
#include "server/sqlite_schema.h"

namespace {

// Printed on stdout for --help and on stderr after a usage error. The defaults quoted here are
// only text: the values come from ServerOptions and defaultDataDir(), so a change there has to be
// repeated here.
constexpr const char* kUsage =
    "usage: vollary-ranking-server [--listen HOST:PORT] [--db PATH | --redis HOST:PORT[,HOST:PORT...]]\n"
    "                              [--games N,N,...] [--threads N]\n"
    "                              [--log-requests] [--seed-players N] [--request-timeout S]\n"
    "                              [--idle-timeout S] [--max-connections N]\n"
    "                              [--max-connections-per-address N] [--allow-origin ORIGIN]...\n"
    "       vollary-ranking-server --check-db [--db PATH]\n"
    "  --listen HOST:PORT  address to serve on (default 127.0.0.1:8642; port 0 takes a free one)\n"
    "  --db PATH           SQLite file (default $XDG_DATA_HOME/vollary/ranking.db,\n"
    "                      else ~/.local/share/vollary/ranking.db)\n"
    "  --redis HOST:PORT,...  keep the rankings in Redis instead, shared with other servers;\n"
    "                      several addresses: the seed nodes of a Redis cluster\n"
    "  --check-db          check the database file fully (integrity and schema), report, and exit:\n"
    "                      0 when it is sound, 1 when not; run it while no server writes the file\n"
    "  --games N,N,...     game numbers served (default 1)\n"
    "  --threads N         threads running requests (default: twice the cores, at least 8)\n"
    "  --log-requests      one line per request on stderr, tokens masked\n"
    "  --seed-players N    before serving, add N made-up players to game 1 (load tests only)\n"
    "  --request-timeout S a request must arrive whole within S seconds of its first byte (default 10)\n"
    "  --idle-timeout S    a kept-alive connection is closed after S idle seconds (default 15)\n"
    "  --max-connections N open connections in total (default 4096)\n"
    "  --max-connections-per-address N  open connections from one address (default 64)\n"
    "  --allow-origin ORIGIN  let browser pages from ORIGIN read the replies (repeatable; none by default)\n";

// Never returns, so a caller can test an optional, call this and then use the value without an
// else branch. Exit status 2 marks a bad command line; failures while checking or running give 1.
[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "vollary-ranking-server: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

// Accepts digits only: no sign, space or suffix. Zero passes, so options that need at least 1 test
// for it themselves. With a max of 65535, "8642" gives 8642 and "70000" gives nullopt.
std::optional<long long> wholeNumber(std::string_view text, long long max) {
    // Twelve digits reach at most 999,999,999,999, so the sum below cannot overflow a long long
    // and max can be compared after the loop. Leading zeros count towards the twelve.
    if (text.empty() || text.size() > 12) return std::nullopt;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > max) return std::nullopt;
    return v;
}

}  // namespace

// Options are parsed in full first, then checked against each other. A database check ends the
// program there; otherwise the storage is opened, seeded if asked, and served until SIGINT or
// SIGTERM arrives.
int main(int argc, char** argv) {
    using namespace vollary::server;
    ServerOptions options;
    std::filesystem::path db = vollary::defaultDataDir() / "ranking.db";
    // Holding a value means Redis was chosen.
    std::optional<std::vector<RedisAddress>> redis;
    // db holds a path from the start, so this flag is what tells an explicit --db from the
    // default.
    bool dbGiven = false;
    long long seed = 0;
    bool checkOnly = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the following argument and moves i past it, so a branch must call this exactly
        // once per option. The next argument is taken as it stands, even when it begins with a
        // dash.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--listen") {
            std::string listen = value();
            // The last colon separates the port, because a bracketed IPv6 host has colons of its
            // own. A colon at position 0 would leave the host empty and is refused.
            const auto colon = listen.rfind(':');
            if (colon == std::string::npos || colon == 0) usageError("--listen wants HOST:PORT");
            std::string host = listen.substr(0, colon);
            // The brackets only set the host apart from the port, so they are dropped. The size
            // test leaves a bare "[]" as it is.
            if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
            const auto port = wholeNumber(std::string_view(listen).substr(colon + 1), 65535);
            if (!port) usageError("bad port in --listen");
            options.host = host;
            options.port = static_cast<int>(*port);
        } else if (arg == "--db") {
            db = value();
            dbGiven = true;
        } else if (arg == "--redis") {
            try {
                // A repeated --redis replaces the earlier list. A parse exception becomes a usage
                // error here, as this loop runs outside the try block further down.
                redis = parseRedisAddresses(value());
            } catch (const std::exception& e) {
                usageError(std::string("--redis: ") + e.what());
            }
        } else if (arg == "--check-db") {
            checkOnly = true;
        } else if (arg == "--games") {
            // The list replaces the default games and those of an earlier --games instead of
            // adding to them.
            options.games.clear();
            const std::string list = value();
            std::size_t start = 0;
            // The bound includes list.size() so that an empty last item is still parsed: for "1,"
            // the second round starts at 2, the end of the text, and hands an empty item to
            // parseGameNumber.
            while (start <= list.size()) {
                const auto comma = list.find(',', start);
                const auto item = std::string_view(list).substr(
                    start, comma == std::string::npos ? std::string::npos : comma - start);
                const auto game = parseGameNumber(item);
                if (!game) usageError("bad game number in --games");
                options.games.insert(*game);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (arg == "--threads") {
            // The upper limit also keeps the cast to int in range.
            const auto n = wholeNumber(value(), 1024);
            if (!n || *n == 0) usageError("--threads wants 1..1024");
            options.threads = static_cast<int>(*n);
        } else if (arg == "--request-timeout" || arg == "--idle-timeout") {
            const auto n = wholeNumber(value(), 3600);
            if (!n || *n == 0) usageError(std::string(arg) + " wants 1..3600 seconds");
            (arg == "--request-timeout" ? options.requestTimeout : options.idleTimeout) = std::chrono::seconds(*n);
        } else if (arg == "--max-connections" || arg == "--max-connections-per-address") {
            const auto n = wholeNumber(value(), 1'000'000);
            if (!n || *n == 0) usageError(std::string(arg) + " wants 1..1000000");
            (arg == "--max-connections" ? options.maxConnections : options.maxConnectionsPerAddress) =
                static_cast<int>(*n);
        } else if (arg == "--allow-origin") {
            const std::string origin = value();
            // Whitespace and commas are refused so that one option names one origin; further
            // origins need the option again.
            if (origin.empty() || origin.find_first_of(" \t\r\n,") != std::string::npos)
                usageError("--allow-origin wants one origin such as https://play.example.org");
            options.allowedOrigins.insert(origin);
        } else if (arg == "--log-requests") {
            options.logRequests = true;
        } else if (arg == "--seed-players") {
            // Zero is accepted here and means no seeding.
            const auto n = wholeNumber(value(), 100'000'000);
            if (!n) usageError("--seed-players wants a count");
            seed = *n;
        } else {
            usageError("unknown option " + std::string(arg));
        }
    }

    // These conflicts are tested after the loop because the options may come in any order.
    if (redis && dbGiven) usageError("--db and --redis exclude each other");
    if (redis && checkOnly) usageError("--check-db checks an SQLite file; it does not go with --redis");
    // The check comes before the directory creation and the signal set-up, which only serving
    // needs.
    if (checkOnly) {
        const auto problems = checkRankingFile(db);
        if (problems.empty()) {
            std::printf("%s: ok\n", db.string().c_str());
            return 0;
        }
        for (const auto& p : problems)
            std::fprintf(stderr, "vollary-ranking-server: %s: %s\n", db.string().c_str(), p.c_str());
        return 1;
    }

    // Every open connection holds a descriptor: take all the system allows.
    rlimit files{};
    // A process may raise its soft limit up to the hard one without privileges. If either call
    // fails, the server goes on with the limit it had.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Signals are taken by sigwait below; block them before any thread starts so all inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // From here on SIGINT and SIGTERM stay pending instead of ending the process, so one sent
    // during a long seeding takes effect only when sigwait is reached.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        // Declared before the server, which works on a reference to it, so it is destroyed after
        // the server.
        std::unique_ptr<RankingStorage> storage;
        std::string where;
        if (redis) {
            RedisStorageOptions redisOptions;
            redisOptions.redis.seeds = *redis;
            // From the environment, so the secret shows in no process list.
            if (const char* user = std::getenv("VOLLARY_REDIS_USER")) redisOptions.redis.user = user;
            // An unset variable leaves the option at its default.
            if (const char* password = std::getenv("VOLLARY_REDIS_PASSWORD")) redisOptions.redis.password = password;
            storage = std::make_unique<RedisRankingStorage>(redisOptions);
            where = "redis";
            // The first address follows a space and later ones a comma, giving "redis A,B" for the
            // log line.
            for (const auto& a : *redis) where += (where == "redis" ? " " : ",") + a.text();
        } else {
            // A bare file name has no parent path, and there is then no directory to create.
            if (db.has_parent_path()) std::filesystem::create_directories(db.parent_path());
            storage = std::make_unique<SqliteRankingStorage>(db);
            where = "db " + db.string();
        }
        if (seed > 0) {
            if (!options.games.count(1)) usageError("--seed-players fills game 1, which --games leaves out");
            std::fprintf(stderr, "vollary-ranking-server: seeding %lld players\n", seed);
            seedPlayers(*storage, 1, seed, std::chrono::system_clock::now());
            // Only the SQLite storage has a log to empty; for Redis the cast gives null and the
            // step is skipped.
            if (auto* sqlite = dynamic_cast<SqliteRankingStorage*>(storage.get())) sqlite->emptyLog();
        }
        RankingServer server(*storage, options);
        // The port is taken from start() because --listen may have asked for port 0; the line
        // printed next then shows the one in use.
        const int port = server.start();
        std::fprintf(stderr, "vollary-ranking-server: listening on %s:%d, %s\n", options.host.c_str(), port,
                     where.c_str());
        int received = 0;
        // The main thread sleeps here while the server's own threads handle requests.
        sigwait(&signals, &received);
        std::fprintf(stderr, "vollary-ranking-server: stopping on signal %d\n", received);
        server.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vollary-ranking-server: %s\n", e.what());
        return 1;
    }
    // A stop by signal counts as a normal end.
    return 0;
}
