// Finding a DOS name among a host directory's entries, at a cost that does not
// grow with what else the directory holds.
#pragma once
#include <string>

namespace pc98 {

// True when host directory dir holds an entry that DOS sees as want (an
// upper-case 8.3 name): found is then that entry's host name, the one spelled
// exactly as want when there is one. Only entries with 8.3 names count.
bool dir_lookup(const std::string& dir, const std::string& want, std::string& found);

// Forgets the directories remembered so far.
void dir_cache_clear();

// What the lookups have cost since the last dir_cache_clear: the directory
// scans (each reads a whole directory) and the answers given from a
// remembered directory.
struct DirLookupCounts {
    unsigned scans = 0;
    unsigned remembered = 0;
};
DirLookupCounts dir_lookup_counts();

}  // namespace pc98
