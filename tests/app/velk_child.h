#pragma once
// The real `velk` program in a child process, its output in a file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace velk::test {

inline const std::string VELK = std::string(VELK_BINARY_DIR) + "/velk";

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The program started with `args`, its output in `log`, without the variables named in `unset`
// and with those of `add` ("NAME=value").
// The session bus library's buffer that the test program's leak checker forgives (see
// support/leak_suppressions.cpp) is forgiven in the child as well.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::string& log,
          const std::vector<std::string>& unset = {}, const std::vector<std::string>& add = {}) {
        const std::string suppressions = log + ".lsan";
        std::ofstream(suppressions) << "leak:libdbus-1.so\n";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            bool drop = v.rfind("LSAN_OPTIONS=", 0) == 0;
            for (auto& name : unset) drop = drop || v.rfind(name + "=", 0) == 0;
            if (!drop) env.push_back(v);
        }
        env.push_back("LSAN_OPTIONS=suppressions=" + suppressions);
        for (auto& v : add) env.push_back(v);
        std::vector<char*> argv{const_cast<char*>(VELK.c_str())}, envp;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, VELK.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

    // Waits at most `limit_s` for the end; the exit status, or nullopt while it still runs.
    std::optional<int> wait(double limit_s) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_s);
        while (!status_ && std::chrono::steady_clock::now() < until) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_)
                status_ = st;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }

    // Whether the program has a handler of `sig` in place (it has got that far in its start).
    bool catches(int sig) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("SigCgt:", 0) == 0)
                return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
        return false;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace velk::test
