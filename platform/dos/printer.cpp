// The printer (PRN, LPT1): the host has no PC-9801 printer, so what a
// program prints is collected while the file is open and handed over when
// it closes, as the pcESC command prints: Shift-JIS converted to UTF-8, CR LF
// to LF, to the host's lp when there is one, else (and when lp refuses it)
// appended to the session's print file.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/codeset.h"
#include "dos/dos_internal.h"

extern char** environ;

namespace pc98 {

namespace {

// Shift-JIS to UTF-8; a byte that does not convert becomes '?'.

bool lp_in_path(std::string& found) {
    const char* path = getenv("PATH");
    std::string p = path ? path : "";
    for (size_t i = 0; i <= p.size();) {
        size_t j = p.find(':', i);
        if (j == std::string::npos) j = p.size();
        std::string f = (j > i ? p.substr(i, j - i) : ".") + "/lp";
        struct stat st;
        if (stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(f.c_str(), X_OK) == 0) {
            found = f;
            return true;
        }
        i = j + 1;
    }
    return false;
}

// Runs lp with the text on its standard input (an unlinked temporary file);
// what lp says goes to *said. False when lp could not run or failed.
bool run_lp(const std::string& lp, const std::string& text, std::string* said) {
    const char* td = getenv("TMPDIR");
    std::string tmpl = std::string(td && *td ? td : "/tmp") + "/pc98print-XXXXXX";
    int in = mkstemp(tmpl.data());
    if (in < 0) return false;
    unlink(tmpl.c_str());
    bool ok = write(in, text.data(), text.size()) == (ssize_t)text.size() && lseek(in, 0, SEEK_SET) == 0;
    int pipefd[2] = {-1, -1};
    if (ok && pipe2(pipefd, O_CLOEXEC) != 0) ok = false;
    pid_t pid = -1;
    if (ok) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in, 0);
        posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
        posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
        char* argv[] = {(char*)"lp", nullptr};
        ok = posix_spawn(&pid, lp.c_str(), &fa, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&fa);
    }
    close(in);
    if (pipefd[1] >= 0) close(pipefd[1]);
    if (pipefd[0] >= 0) {
        char buf[512];
        ssize_t n;
        while ((n = read(pipefd[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0 && said) said->append(buf, (size_t)n);
        close(pipefd[0]);
    }
    if (!ok) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string print_file() {
    const char* e = getenv("PC98_PRINT_FILE");
    if (e && *e) return e;
    return machine_ready() ? machine().dos.print_file : "";
}

// Appends the converted text to the session's print file.
PrintResult print_to_file(const std::string& text) {
    std::string pf = print_file();
    int fd = pf.empty() ? -1 : open(pf.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return PRINT_NO_PRINTER;
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    return ok ? PRINT_OK : PRINT_FILE_FAILED;
}

// Prints; *kept tells whether the text is somewhere now: with lp, or in the
// print file. A text that lp refused (a host with lp but no printer set up
// says "no default destination") goes to the print file, which the session
// keeps and names when it ends, rather than nowhere.
PrintResult print_text(const std::string& dos_text, std::string* lp_said, bool* kept) {
    *kept = true;
    std::string t;
    for (size_t i = 0; i < dos_text.size() && dos_text[i] != '\x1a'; i++)  // Ctrl-Z ends the text
        if (!(dos_text[i] == '\r' && i + 1 < dos_text.size() && dos_text[i + 1] == '\n')) t += dos_text[i];
    std::string text = codeset_convert_lenient("UTF-8", "CP932", t);
    if (!text.empty() && text.back() != '\n') text += '\n';
    if (text.empty()) return PRINT_OK;
    std::string lp;
    if (lp_in_path(lp)) {
        if (run_lp(lp, text, lp_said)) return PRINT_OK;
        *kept = print_to_file(text) == PRINT_OK;
        return PRINT_LP_FAILED;
    }
    PrintResult r = print_to_file(text);
    *kept = r == PRINT_OK;
    return r;
}

}  // namespace

PrintResult dos_print(const std::string& dos_text, std::string* lp_said) {
    bool kept;
    return print_text(dos_text, lp_said, &kept);
}

// A print that went nowhere is said, as DOS says it of a printer that fails.
void printer_close(OpenFile& f) {
    bool kept = true;
    if (!f.spool.empty()) print_text(f.spool, nullptr, &kept);
    f.spool.clear();
    if (!kept) con_puts("Write fault error writing device PRN\r\n");
}

}  // namespace pc98
