/*
 * Runs real Redis servers on loopback ports for tests, alone or as a cluster. A RedisProcess owns
 * one child: launch() starts it and returns once it answers PING, and stop() or crash() ends it
 * and reaps it. pid_ is above 0 just while there is a child to signal, and the control methods
 * test it first. RedisCluster starts its nodes one by one, has redis-cli join them, and waits
 * until the running ones report a healthy cluster.
 */
#include "tests/support/redis_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace vollary::testing {
namespace {

using namespace std::chrono;

// Port and address are stored in network byte order. Port 0 asks the kernel to choose one when
// binding.
sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// args[0] must be the program's full path, as execv does not search PATH. The pointers in argv
// borrow from args, which outlives their use here.
pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& logFile) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Appending keeps the output of earlier runs when a server is started again in the same
        // folder.
        const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        // Its own process group, so a terminal's signals go to the test only.
        setpgid(0, 0);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied
        // from the test; the parent sees a child that ended.
        _exit(127);
    }
    return pid;
}

}  // namespace

std::optional<std::filesystem::path> redisServerProgram() {
    std::vector<std::filesystem::path> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::string p = path;
        std::size_t start = 0;
        // "/a:/b" gives /a, then /b. A trailing colon gives an empty entry, which the search below
        // skips.
        while (start <= p.size()) {
            const auto colon = p.find(':', start);
            dirs.emplace_back(p.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    dirs.emplace_back("/usr/bin");
    dirs.emplace_back("/usr/sbin");
    for (const auto& d : dirs) {
        const auto candidate = d / "redis-server";
        if (!d.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// Binds to port 0, reads back the port the kernel chose and lets it go. Nothing reserves the
// number afterwards, so another process can take it before the caller does.
int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in a = loopback(0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        throw std::runtime_error("bind failed");
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Sends one command over its own connection and returns the raw reply, with its type character and
// CRLF. The result is empty if nothing came, and may be cut short if the deadline passes or the
// server closes.
std::string redisInlineCommand(int port, const std::string& command, milliseconds deadline) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_in a = loopback(port);
    std::string out;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string line = command + "\r\n";
        // MSG_NOSIGNAL turns a connection closed by the server into a failed send instead of a
        // SIGPIPE that would end the test.
        if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
            const auto end = steady_clock::now() + deadline;
            // A status, error or integer line is whole at its CRLF; a bulk reply carries its length first.
            for (;;) {
                // The deadline covers the whole reply, so each wait gets just the time that is
                // left.
                const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
                if (left <= 0) break;
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
                char buf[4096];
                const ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                out.append(buf, static_cast<std::size_t>(n));
                const auto crlf = out.find("\r\n");
                if (crlf == std::string::npos) continue;
                if (out[0] != '$') break;
                const long size = std::strtol(out.c_str() + 1, nullptr, 10);
                // "$5\r\nhello\r\n" has its first CRLF at 2 and is whole at 2 + 2 + 5 + 2 = 11
                // bytes. A length of -1 means a null reply, with nothing after its first line.
                if (size < 0 || out.size() >= crlf + 2 + static_cast<std::size_t>(size) + 2) break;
            }
        }
    }
    close(fd);
    return out;
}

RedisProcess::RedisProcess(std::filesystem::path dir, std::vector<std::string> extraArgs)
    : dir_(std::move(dir)),
      extraArgs_(std::move(extraArgs)) {
    std::filesystem::create_directories(dir_);
    // A port that was free may be taken before the server binds it; try a few.
    for (int attempt = 0;; ++attempt) {
        port_ = freeLoopbackPort();
        try {
            launch();
            return;
        } catch (const std::runtime_error&) {
            // The fifth failure goes to the caller. Each failure counts as a try, whatever its
            // cause.
            if (attempt == 4) throw;
        }
    }
}

RedisProcess::~RedisProcess() { stop(); }

void RedisProcess::launch() {
    const auto program = redisServerProgram();
    if (!program) throw std::runtime_error("redis-server is not installed");
    // With the append-only file on, a later start() in the same folder reads the data back;
    // snapshots are off. Without "--daemonize no" the server could leave the process that pid_
    // names, and signals and waitpid would miss it.
    std::vector<std::string> args{program->string(),
                                  "--port",
                                  std::to_string(port_),
                                  "--bind",
                                  "127.0.0.1",
                                  "--dir",
                                  dir_.string(),
                                  "--appendonly",
                                  "yes",
                                  "--save",
                                  "",
                                  "--daemonize",
                                  "no",
                                  "--protected-mode",
                                  "no"};
    args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
    pid_ = spawn(args, dir_ / "redis.log");
    const auto end = steady_clock::now() + seconds(20);
    while (steady_clock::now() < end) {
        int status = 0;
        // WNOHANG gives 0 while the server runs. A server that ended, for instance because its
        // port was taken, is noticed here at once rather than after 20 seconds.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("redis-server exited at start; see " + (dir_ / "redis.log").string());
        }
        // Only a reply that begins with +PONG counts; a server still loading its data answers with
        // an error and is asked again.
        if (redisInlineCommand(port_, "PING", milliseconds(500)).rfind("+PONG", 0) == 0) return;
        std::this_thread::sleep_for(milliseconds(10));
    }
    // A constructor that throws runs no destructor, and another attempt would overwrite pid_, so
    // the child has to be ended here.
    stop();
    throw std::runtime_error("redis-server did not answer in time");
}

// Keeps the port of the first launch, so clients find the server at the same address. Does nothing
// if it is already running.
void RedisProcess::start() {
    if (pid_ <= 0) launch();
}

void RedisProcess::stop() {
    if (pid_ <= 0) return;
    // A stopped process acts on SIGTERM only once it is continued; without this the waitpid below
    // would not return.
    if (paused_) resume();
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

void RedisProcess::crash() {
    if (pid_ <= 0) return;
    // SIGKILL also ends a paused process, so no resume is needed, and the server gets no chance to
    // shut down in order.
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // Otherwise the next server would count as paused and pause() would do nothing.
    paused_ = false;
}

// The paused server keeps its port and connections but answers nothing, so clients see a hang, not
// a refusal.
void RedisProcess::pause() {
    if (pid_ > 0 && !paused_ && kill(pid_, SIGSTOP) == 0) paused_ = true;
}

void RedisProcess::resume() {
    if (pid_ > 0 && paused_) {
        kill(pid_, SIGCONT);
        paused_ = false;
    }
}

RedisCluster::RedisCluster(const std::filesystem::path& dir, int nodes) {
    for (int i = 0; i < nodes; ++i) {
        const auto nodeDir = dir / ("node-" + std::to_string(i));
        // Each node has its own folder for its data and nodes.conf, where it keeps its identity
        // and slots across restarts. The cluster port is given because the default, port + 10000,
        // can pass 65535: 60000 would need 70000.
        nodes_.push_back(std::make_unique<RedisProcess>(
            nodeDir, std::vector<std::string>{"--cluster-enabled", "yes", "--cluster-config-file",
                                              (nodeDir / "nodes.conf").string(), "--cluster-port",
                                              std::to_string(freeLoopbackPort()), "--cluster-node-timeout", "15000"}));
    }
    // redis-cli is expected beside the server program.
    const auto cli = redisServerProgram()->parent_path() / "redis-cli";
    std::string command = cli.string() + " --cluster create";
    for (const auto& a : addresses()) command += " " + a;
    // No replicas: each node becomes a master with a share of the slots. --cluster-yes answers the
    // question redis-cli would otherwise wait on.
    command += " --cluster-replicas 0 --cluster-yes > " + (dir / "create.log").string() + " 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("redis-cli --cluster create failed");
    if (!waitHealthy()) throw std::runtime_error("the Redis cluster did not become healthy in time");
}

std::vector<std::string> RedisCluster::addresses() const {
    std::vector<std::string> out;
    for (const auto& n : nodes_) out.push_back(n->address());
    return out;
}

// Joined with commas and none at the ends: "a" and "b" give "a,b".
std::string RedisCluster::seedList() const {
    std::string out;
    for (const auto& a : addresses()) out += (out.empty() ? "" : ",") + a;
    return out;
}

// Nodes that are not running are passed over, so after a crash this asks the survivors alone. A
// round counts only if each node asked reports ok in it.
bool RedisCluster::waitHealthy(milliseconds deadline) {
    const auto end = steady_clock::now() + deadline;
    while (steady_clock::now() < end) {
        bool ok = true;
        for (const auto& n : nodes_)
            if (n->running() &&
                redisInlineCommand(n->port(), "CLUSTER INFO").find("cluster_state:ok") == std::string::npos)
                ok = false;
        if (ok) return true;
        std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
}

}  // namespace vollary::testing
