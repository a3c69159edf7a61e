#pragma once
// A built program run as a child process of the test, without a display:
// its standard input a pipe the test keeps open, so that it never ends by
// itself; its output to a file or nowhere; as the user nobody on request.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace app_test {

class Child {
  public:
    struct Options {
        // Standard output and standard error together.
        std::filesystem::path output = "/dev/null";
        // Runs the program as the user and group nobody (the test runs as the
        // superuser, who reads every file).
        bool as_nobody = false;
        // Drops CELVANE_DEBUG_LOG, so that the program logs where it chooses.
        bool own_log = false;
        // Variables set for the program (name, value).
        std::vector<std::pair<std::string, std::string>> environment = {};
    };

    explicit Child(const std::vector<std::string>& args) : Child(args, Options()) {}
    Child(const std::vector<std::string>& args, const Options& options) {
        int in[2];
        if (::pipe(in) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::close(in[0]);
            ::close(in[1]);
            const int out = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            if (options.own_log) ::unsetenv("CELVANE_DEBUG_LOG");
            for (const auto& [name, value] : options.environment)
                ::setenv(name.c_str(), value.c_str(), 1);
            if (options.as_nobody &&
                (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(126);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        input_ = in[1];
    }
    ~Child() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    static constexpr uid_t kNobody = 65534;

    void Send(const std::string& text) const {
        ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void Signal(int sig) const { ::kill(pid_, sig); }
    // The exit status; -1 when it ended by a signal.
    int Wait() {
        if (!waited_) {
            ::waitpid(pid_, &status_, 0);
            waited_ = true;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // Whether the child has ended (its status then kept for Wait).
    bool Ended() {
        if (!waited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) waited_ = true;
        return waited_;
    }
    bool Started() const { return pid_ > 0 && input_ >= 0; }
    // Waits until the child runs `program` and holds `sig` back (its first
    // act); false when it ended before.
    bool HoldsSignal(const std::filesystem::path& program, int sig) const {
        const std::filesystem::path proc = "/proc/" + std::to_string(pid_);
        for (;;) {
            std::error_code ec;
            const bool runs_it = std::filesystem::read_symlink(proc / "exe", ec) == program;
            std::ifstream status(proc / "status");
            std::string line;
            while (std::getline(status, line)) {
                // A child that ended stays a zombie until it is waited for.
                if (line.starts_with("State:") && line.find('Z') != std::string::npos) return false;
                if (!runs_it || !line.starts_with("SigBlk:")) continue;
                const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
                if (blocked >> (sig - 1) & 1) return true;
            }
            if (!status.is_open()) return false;
            ::usleep(50);
        }
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int status_ = 0;
    bool waited_ = false;
};

}  // namespace app_test
