/*
 * Gives a test a machine whose drive C: is a fresh temporary host directory. The constructor makes
 * the directory and the machine, either in a file of its own or local to the process, then calls
 * restart, which maps the drive and starts the program and can be called again over the same
 * files. The file helpers reach the directory through host, which settles DOS first.
 */
#include "support/temp_drive.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {
std::string make_temp_dir(const char* stem) {
    const char* base = getenv("TMPDIR");
    std::string t = std::string(base && *base ? base : "/tmp") + "/" + stem + "XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    // The drive map keeps canonical paths; so does the test.
    char* real = realpath(buf.data(), nullptr);
    std::string r = real ? real : buf.data();
    free(real);
    return r;
}

void remove_tree(const std::string& dir) {
    if (dir.empty()) return;
    // With an error_code a failed removal doesn't throw, which matters because the destructor
    // calls this.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
}  // namespace

TempDrive::TempDrive(const TempDriveOptions& opt) {
    root_ = make_temp_dir("dosdrive");
    if (opt.machine_file) {
        machine_dir_ = make_temp_dir("dosmach");
        machine_file_ = machine_dir_ + "/machine";
        if (!pc98::machine_create_file(machine_file_.c_str(), opt.cfg))
            throw std::runtime_error("cannot create the machine file");
        setenv("PC98_MACHINE", machine_file_.c_str(), 1);
    } else {
        pc98::machine_create_local(opt.cfg);
    }
    restart(opt);
}

void TempDrive::restart(const TempDriveOptions& opt) {
    // Drives count from 0 for A:, so 2 is C:.
    pc98::dos_map_drive(2, root_.c_str(), false);
    pc98::dos_set_current_drive(2);
    pc98::DosStart st;
    st.dos_path = opt.dos_path;
    st.env = opt.env;
    st.tail = opt.tail;
    pc98::dos_process_start(st);
}

TempDrive::~TempDrive() {
    pc98::dos_process_end();
    pc98::machine_detach();
    // The environment outlives this object; a later test in the same process would otherwise still
    // see the deleted file's path.
    if (!machine_file_.empty()) unsetenv("PC98_MACHINE");
    remove_tree(root_);
    remove_tree(machine_dir_);
}

std::string TempDrive::host(const std::string& rel) const {
    pc98::dos_settle();  // the host shows what DOS shows
    return root_ + "/" + rel;
}

void TempDrive::write(const std::string& rel, const std::string& content) const {
    std::ofstream f(host(rel), std::ios::binary);
    f << content;
}

std::string TempDrive::read(const std::string& rel) const {
    std::ifstream f(host(rel), std::ios::binary);
    if (!f) return "";
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool TempDrive::exists(const std::string& rel) const {
    struct stat st;
    return stat(host(rel).c_str(), &st) == 0;
}

// The leading :: picks the POSIX call; a bare mkdir would name this member.
void TempDrive::mkdir(const std::string& rel) const { ::mkdir(host(rel).c_str(), 0777); }

void TempDrive::set_disk_free(int64_t bytes) const { pc98::dos_set_disk_free(2, bytes); }

}  // namespace testsupport
