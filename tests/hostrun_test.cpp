// A host program under the terminal front end: the terminal is handed over
// to it and back (handoff / handoff_ack). A front end that has ended answers
// no more; once the launcher has marked it gone, the hand-over goes on at
// once instead of waiting for the answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

#include "command/hostrun.h"
#include "machine/machine.h"
#include "support/temp_drive.h"

namespace {

using Clock = std::chrono::steady_clock;

class HandOver : public ::testing::Test {
protected:
    testsupport::TempDrive d;
    int saved_in = -1, master = -1, slave = -1;

    void SetUp() override {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        saved_in = dup(0);
        ASSERT_EQ(dup2(slave, 0), 0);  // the program's terminal: a pseudo-terminal of the test's
        pc98::machine().session.frontend = 1;
    }
    void TearDown() override {
        dup2(saved_in, 0);
        close(saved_in);
        close(slave);
        close(master);
    }
    // Runs `true` on the terminal; returns its exit code and the time taken.
    int run(long& ms) {
        auto t0 = Clock::now();
        int rc = pc98::host_run({"true"}, "", pc98::HostIo{}, true);
        ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
        return rc;
    }
};

TEST_F(HandOver, AFrontEndThatAnswersGetsBothSteps) {
    pc98::Session& s = pc98::machine().session;
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread front([&] {
        while (!stop) {
            uint32_t h = s.handoff.load();
            if (h != s.handoff_ack.load()) {
                s.handoff_ack.store(h);
                pc98::word_wake(&s.handoff_ack);
                answered++;
            }
            usleep(1000);
        }
    });
    long ms;
    EXPECT_EQ(run(ms), 0);
    stop = true;
    front.join();
    EXPECT_EQ(answered.load(), 2) << "let go, then taken back";
    EXPECT_EQ(s.handoff.load(), 2u);
    EXPECT_EQ(s.handoff_ack.load(), 2u);
}

// The mark, there before the program starts or coming while the hand-over
// waits: either way no wait for the answer (which takes 5 s for each step).
TEST_F(HandOver, AFrontEndMarkedGoneIsNotWaitedFor) {
    pc98::Session& s = pc98::machine().session;
    s.frontend_gone.store(1);
    long ms;
    EXPECT_EQ(run(ms), 0);
    EXPECT_LT(ms, 2000) << "waited for a front end that has ended";
    EXPECT_EQ(s.handoff.load(), 2u) << "the steps are still made";

    s.frontend_gone.store(0);
    std::thread launcher([&] {
        usleep(100000);
        s.frontend_gone.store(1);
        pc98::word_wake(&s.handoff_ack);
    });
    EXPECT_EQ(run(ms), 0);
    launcher.join();
    EXPECT_LT(ms, 2000) << "the mark that came during the wait was not seen";
    EXPECT_EQ(s.handoff.load(), 4u);
}

}  // namespace
