// Test support: an in-process machine with a temporary host directory mapped
// as drive C: (the current drive) and a running program whose PSP,
// environment block and memory control blocks are built exactly as the
// program entry builds them, so a test can call INT 21h, the run-time's
// streams, mem_alloc and the like without a session.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "machine/machine.h"

namespace testsupport {

struct TempDriveOptions {
    pc98::Config cfg;
    std::string dos_path = "C:\\TEST.EXE";
    std::vector<std::string> env = {"COMSPEC=Z:\\COMMAND.COM", "PATH=C:\\", "TMP=C:\\"};
    std::string tail;
    // true: the machine lives in a machine file (PC98_MACHINE is set to it),
    // so child programs started with dos_exec attach to the same machine.
    bool machine_file = false;
};

class TempDrive {
public:
    TempDrive() : TempDrive(TempDriveOptions()) {}
    explicit TempDrive(const TempDriveOptions& opt);
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    const std::string& root() const { return root_; }          // host directory of C:
    std::string host(const std::string& rel) const;            // root + "/" + rel
    const std::string& machine_file() const { return machine_file_; }

    // Host-side helpers for setting up and checking files.
    void write(const std::string& rel, const std::string& content) const;
    std::string read(const std::string& rel) const;            // "" when missing
    bool exists(const std::string& rel) const;
    void mkdir(const std::string& rel) const;

    // A full disk: writes to C: may add only this many bytes more (-1: no limit).
    void set_disk_free(int64_t bytes) const;

    // Starts the program afresh (new PSP, environment and MCB chain).
    void restart(const TempDriveOptions& opt);

private:
    std::string root_, machine_dir_, machine_file_;
};

}  // namespace testsupport
