// The terminal front end as a user meets it: the whole `pc98` process tree
// in a pseudo-terminal of 80x25 (TERM=xterm-256color, UTF-8), timed from
// outside by the bytes that come back.
//  - BM_tty_demo_first_screen: `pc98 demo --display tty` started until the
//    first screen is settled (the last byte before 300 ms without output).
//  - BM_tty_down_key: at the demo's main menu, one DOWN (then UP, and so
//    on): the key written until the last byte of the answer (the last byte
//    before 30 ms without output; what comes after, the clock's changes, is
//    waited out uncounted). Reports the median latency and the bytes of the
//    answer.
//  - BM_tty_host_true: at the prompt, `true` RETURN (a host program: the
//    terminal is handed over and taken back) until the prompt is settled
//    again.
//  - BM_tty_idle_bytes: at the demo's main menu, the bytes written in 5 s
//    without a key (the clock changes once a second: bytes a tick).
// The demo cases run with the graphics in block characters (/0) and as
// kitty-protocol images (/1, --blocks image: the terminal here does not
// answer the protocol's query).
// Each reports medians over its runs as counters (ms, bytes).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef PC98_BUILD_DIR
#define PC98_BUILD_DIR "."
#endif

namespace {

double now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class PtySession {
public:
    // Starts the launcher with args in a new pseudo-terminal.
    bool start(const std::vector<std::string>& args, const std::string& data_home) {
        struct winsize ws = {};
        ws.ws_row = 25, ws.ws_col = 80;
        pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            unsetenv("COLORTERM");
            unsetenv("NO_COLOR");
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("XDG_DATA_HOME", data_home.c_str(), 1);
            std::vector<char*> av;
            std::string exe = PC98_BUILD_DIR "/pc98";
            av.push_back(const_cast<char*>(exe.c_str()));
            for (const std::string& a : args) av.push_back(const_cast<char*>(a.c_str()));
            av.push_back(nullptr);
            execv(av[0], av.data());
            _exit(127);
        }
        return true;
    }
    ~PtySession() { stop(); }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            for (int i = 0; i < 200; i++) {
                drain(10);
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
            }
            if (pid_ > 0) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0), pid_ = -1;
        }
        if (fd_ >= 0) close(fd_), fd_ = -1;
    }
    void send(const char* s) {
        if (write(fd_, s, strlen(s)) < 0) {
        }
    }
    // Reads until quiet_ms pass without a byte (at most max_ms): the bytes
    // read and the time of the last one (or -1).
    size_t until_quiet(double quiet_ms, double max_ms, double& last, std::string* text = nullptr) {
        size_t n = 0;
        last = -1;
        double t0 = now_ms(), seen = t0;
        char buf[65536];
        while (true) {
            double t = now_ms();
            if (t - seen >= quiet_ms || t - t0 >= max_ms) break;
            struct pollfd p = {fd_, POLLIN, 0};
            int r = poll(&p, 1, (int)(quiet_ms - (t - seen)) + 1);
            if (r <= 0) continue;
            ssize_t k = read(fd_, buf, sizeof buf);
            if (k <= 0) break;
            n += (size_t)k;
            if (text) text->append(buf, (size_t)k);
            seen = last = now_ms();
        }
        return n;
    }
    void drain(int ms) {
        double last;
        until_quiet(ms, ms, last);
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

std::string temp_home() {
    const char* t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/pc98-ttybench-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    const char* d = mkdtemp(buf.data());
    return d ? d : (t && *t ? t : "/tmp");
}

void remove_tree(const std::string& dir) {
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) {
    }
}

std::vector<std::string> demo_args(const benchmark::State& state) {
    std::vector<std::string> a = {"demo", "--display", "tty"};
    if (state.range(0)) a.push_back("--blocks"), a.push_back("image");
    return a;
}

void BM_tty_demo_first_screen(benchmark::State& state) {
    std::string home = temp_home();
    {  // lay the demo drive out once
        PtySession s;
        s.start(demo_args(state), home);
        double last;
        s.until_quiet(500, 5000, last);
    }
    std::vector<double> t;
    std::vector<double> bytes;
    for (auto _ : state) {
        PtySession s;
        double t0 = now_ms(), last;
        s.start(demo_args(state), home);
        size_t n = s.until_quiet(300, 5000, last);
        state.SetIterationTime((last - t0) / 1e3);
        t.push_back(last - t0);
        bytes.push_back((double)n);
    }
    state.counters["median_ms"] = median(t);
    state.counters["bytes"] = median(bytes);
    remove_tree(home);
}
BENCHMARK(BM_tty_demo_first_screen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Arg(0)->Arg(1);

void BM_tty_down_key(benchmark::State& state) {
    std::string home = temp_home();
    PtySession s;
    s.start(demo_args(state), home);
    double last;
    s.until_quiet(1000, 8000, last);
    std::vector<double> t, bytes;
    bool down = true;
    for (auto _ : state) {
        double t0 = now_ms();
        s.send(down ? "\x1b[B" : "\x1b[A");
        down = !down;
        size_t n = s.until_quiet(30, 2000, last);
        double d = last < 0 ? 0 : last - t0;
        double rest;
        s.until_quiet(150, 2000, rest);  // what else changes meanwhile (the clock) is not the answer
        state.SetIterationTime(d / 1e3);
        t.push_back(d);
        bytes.push_back((double)n);
    }
    state.counters["median_ms"] = median(t);
    state.counters["bytes"] = median(bytes);
    s.stop();
    remove_tree(home);
}
BENCHMARK(BM_tty_down_key)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40)->Arg(0)->Arg(1);

void BM_tty_idle_bytes(benchmark::State& state) {
    std::string home = temp_home();
    PtySession s;
    s.start(demo_args(state), home);
    double last;
    s.until_quiet(1000, 8000, last);
    std::vector<double> bytes;
    for (auto _ : state) {
        double t0 = now_ms();
        size_t n = s.until_quiet(5000, 5000, last);
        state.SetIterationTime((now_ms() - t0) / 1e3);
        bytes.push_back((double)n / 5);
    }
    state.counters["bytes_per_s"] = median(bytes);
    s.stop();
    remove_tree(home);
}
BENCHMARK(BM_tty_idle_bytes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

void BM_tty_host_true(benchmark::State& state) {
    std::string home = temp_home();
    std::string c = home + "/c";
    mkdir(c.c_str(), 0755);
    PtySession s;
    s.start({"--display", "tty", "--clock", "real", "--drive", "C=" + c}, home);
    double last;
    s.until_quiet(500, 5000, last);
    std::vector<double> t;
    for (auto _ : state) {
        double t0 = now_ms();
        s.send("true\r");
        s.until_quiet(200, 3000, last);
        double d = last < 0 ? 0 : last - t0;
        state.SetIterationTime(d / 1e3);
        t.push_back(d);
    }
    state.counters["median_ms"] = median(t);
    s.stop();
    remove_tree(home);
}
BENCHMARK(BM_tty_host_true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
