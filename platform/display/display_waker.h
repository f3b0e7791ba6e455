// Sleeps on the session's display word (bumped when a program that waits for
// input has finished a frame) and turns its changes into a byte on a pipe,
// so that a front end's poll sees them beside its own descriptors (the
// terminal, the display server's connection). The thread takes no signals:
// SIGWINCH and the ending ones go to the front end's loop and end its poll.
#pragma once
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "machine/machine.h"

namespace pc98 {

class DisplayWaker {
public:
    DisplayWaker() {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
            fds_[0] = fds_[1] = -1;
            return;
        }
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        started_ = pthread_create(&th_, nullptr, run, this) == 0;
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    ~DisplayWaker() {
        stop_ = true;
        display_wake();
        if (started_) pthread_join(th_, nullptr);
        if (fds_[0] >= 0) close(fds_[0]), close(fds_[1]);
    }
    DisplayWaker(const DisplayWaker&) = delete;
    DisplayWaker& operator=(const DisplayWaker&) = delete;

    // The pipe's end to poll for reading; -1 when there is no thread.
    int fd() const { return started_ ? fds_[0] : -1; }
    void drain() {
        char buf[64];
        while (fds_[0] >= 0 && read(fds_[0], buf, sizeof buf) > 0) {
        }
    }

private:
    static void* run(void* p) {
        DisplayWaker* w = (DisplayWaker*)p;
        std::atomic<uint32_t>& word = machine().session.display_seq;
        uint32_t seen = word.load();
        while (!w->stop_) {
            word_wait(&word, seen, -1);  // the destructor wakes it to stop
            uint32_t now = word.load();
            if (now != seen) {
                seen = now;
                char c = 1;
                if (write(w->fds_[1], &c, 1) < 0) {
                }  // full: a byte is already waiting
            }
        }
        return nullptr;
    }
    int fds_[2] = {-1, -1};
    pthread_t th_;
    bool started_ = false;
    std::atomic<bool> stop_{false};
};

}  // namespace pc98
