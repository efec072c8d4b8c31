#pragma once
// Private Redis servers for tests: each on a free loopback port with its files in a directory of its
// own, ended when the object goes. Tests skip when redis-server is not installed.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vollary::testing {

// The redis-server program on PATH (or in /usr/bin, /usr/sbin), if installed.
std::optional<std::filesystem::path> redisServerProgram();

// A loopback TCP port that was free a moment ago.
int freeLoopbackPort();

// One command in Redis's inline form, over a fresh connection; the raw reply, empty when there is none
// within the deadline.
std::string redisInlineCommand(int port, const std::string& command,
                               std::chrono::milliseconds deadline = std::chrono::milliseconds(2000));

class RedisProcess {
public:
    // Starts redis-server with appendonly on; throws std::runtime_error when it does not answer in time.
    RedisProcess(std::filesystem::path dir, std::vector<std::string> extraArgs = {});
    ~RedisProcess();
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& dir() const { return dir_; }

    // Ends the process (SIGTERM, waits for it); start() brings it back on the same port and files.
    void stop();
    void start();
    // Kills the process outright (SIGKILL), as a crash would.
    void crash();
    // Freezes and thaws the process: it keeps its connections but answers nothing meanwhile.
    void pause();
    void resume();
    bool running() const { return pid_ > 0; }

private:
    void launch();

    std::filesystem::path dir_;
    std::vector<std::string> extraArgs_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool paused_ = false;
};

// Three primaries without replicas, slots spread by redis-cli --cluster create.
class RedisCluster {
public:
    explicit RedisCluster(const std::filesystem::path& dir, int nodes = 3);
    std::vector<std::string> addresses() const;
    std::string seedList() const;  // "HOST:PORT,HOST:PORT,..."
    RedisProcess& node(std::size_t i) { return *nodes_.at(i); }
    std::size_t size() const { return nodes_.size(); }
    // Waits until every running node reports the cluster healthy; false on time-out.
    bool waitHealthy(std::chrono::milliseconds deadline = std::chrono::milliseconds(20000));

private:
    std::vector<std::unique_ptr<RedisProcess>> nodes_;
};

}  // namespace vollary::testing
