// pcESC file: prints a DOS text file. The Shift-JIS text is converted to
// UTF-8 (CR LF to LF, Ctrl-Z ends it) and handed to the host's lp when there
// is one, else appended to the session's print file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "dos/dos.h"
#include "command/hostrun.h"
#include "machine/machine.h"
#include "platform/crt.h"

using namespace pc98;

namespace {

bool read_dos_file(const std::string& path, std::string& data) {
    int h = dos_open(path.c_str(), 0);
    if (h < 0) return false;
    char buf[4096];
    long n;
    while ((n = dos_read(h, buf, sizeof buf)) > 0) data.append(buf, (size_t)n);
    dos_close(h);
    size_t z = data.find('\x1a');
    if (z != std::string::npos) data.resize(z);
    return n == 0;
}

std::string host_text(const std::string& sjis) {
    std::string t;
    for (size_t i = 0; i < sjis.size(); i++)
        if (!(sjis[i] == '\r' && i + 1 < sjis.size() && sjis[i + 1] == '\n')) t += sjis[i];
    std::string u = sjis_to_utf8(t);
    if (!u.empty() && u.back() != '\n') u += '\n';
    return u;
}

std::string print_file() {
    const char* e = getenv("PC98_PRINT_FILE");
    if (e && *e) return e;
    return machine().dos.print_file;
}

}  // namespace

int dos_main(int, char**) {
    std::string arg = dos_command_tail();
    size_t b = arg.find_first_not_of(" \t");
    arg = b == std::string::npos ? "" : arg.substr(b);
    size_t e = arg.find_first_of(" \t\r");
    if (e != std::string::npos) arg.resize(e);
    if (arg.empty()) {
        con_puts("usage: pcESC file\r\n");
        return 1;
    }
    std::string data;
    if (!read_dos_file(arg, data)) {
        con_puts(("pcESC: cannot read " + arg + "\r\n").c_str());
        return 1;
    }
    std::string text = host_text(data);

    if (host_in_path("lp")) {
        // lp reads the text from its standard input (an unlinked file).
        const char* td = getenv("TMPDIR");
        std::string tmpl = std::string(td && *td ? td : "/tmp") + "/pcesc-XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back(0);
        int fd = mkstemp(name.data());
        if (fd < 0) { con_puts("pcESC: cannot hand the text to lp\r\n"); return 1; }
        unlink(name.data());
        bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size() && lseek(fd, 0, SEEK_SET) == 0;
        int code = ok ? host_run({"lp"}, host_cwd(), HostIo{fd, -1}) : -1;
        close(fd);
        if (code != 0) { con_puts("pcESC: lp failed\r\n"); return 1; }
        return 0;
    }

    std::string pf = print_file();
    int fd = pf.empty() ? -1 : open(pf.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        con_puts("pcESC: no printer and no print file\r\n");
        return 1;
    }
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    if (!ok) { con_puts("pcESC: the print file could not be written\r\n"); return 1; }
    return 0;
}
