// Finding a DOS name among a host directory's entries, at a cost that does not
// grow with what else the directory holds.
#pragma once
#include <cstddef>
#include <string>
#include <sys/stat.h>

namespace pc98 {

// True when host directory dir holds an entry that DOS sees as want (an
// upper-case 8.3 name): found is then that entry's host name, the one spelled
// exactly as want when there is one. Only entries with 8.3 names count.
bool dir_lookup(const std::string& dir, const std::string& want, std::string& found);
// The same, with the directory's stat (links followed) already made by the
// caller. skip_spelled: no look for the entry spelled as DOS spells want
// before reading the directory (the caller just found no such entry); the
// answer is the same either way, since a read prefers that spelling.
bool dir_lookup(const std::string& dir, const std::string& want, std::string& found, const struct stat* dir_st,
                bool skip_spelled);

// Forgets the directories remembered so far.
void dir_cache_clear();

// The watch instance for a DOS program this one starts (-1 none): handed
// down, and after the program ended, dir_watch_child_done.
int dir_watch_for_child();
void dir_watch_child_done();
// Whether lookups may watch the directories they read (they may, by
// default), and after how many entries read from a directory that keeps
// changing (DIR_WATCH_AFTER_ENTRIES by default; 0: at its first read after
// a change).
// Without a watch they rely on the directories' change times, as they do
// when no watch is to be had.
constexpr size_t DIR_WATCH_AFTER_ENTRIES = 4096;
void dir_watch_allow(bool allowed, size_t after_entries = DIR_WATCH_AFTER_ENTRIES);
// At a program's start: takes the watch its parent handed it, if any, so
// that it is no longer inherited by what this program runs on the host.
void dir_watch_adopt();

// What the lookups have cost since the last dir_cache_clear: the directory
// scans (each reads a whole directory), how many of them were of a directory
// then kept exact by a watch, and the answers given from a remembered
// directory.
struct DirLookupCounts {
    unsigned scans = 0;
    unsigned remembered = 0;
    unsigned watched = 0;  // of the scans, those of a directory then watched
};
DirLookupCounts dir_lookup_counts();

}  // namespace pc98
