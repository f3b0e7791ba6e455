// Fault injection for tests: a chosen DOS file operation on a chosen file
// fails as a failing disk would make it fail (a full disk, a refusal, an
// I/O error), or the process ends right after it (a kill at that moment).
// Inert until set: in a test's own process with dos_fault_set, or for every
// DOS program of a session through the environment variable
//   PC98_FAULT=OP:NAME:WHAT[:SKIP]
// OP create, open, write, rename, delete or any; NAME a file name (any case)
// or *; WHAT ENOSPC, EACCES, EIO or kill; SKIP how many matching operations
// pass first. A rename matches by the name it renames from.
#pragma once
#include <string>

namespace pc98 {

enum class DosOp { Create, Open, Write, Rename, Delete, Any };
constexpr int DOS_FAULT_KILL = -1;

void dos_fault_set(DosOp op, const char* name, int what, int skip = 0);
void dos_fault_clear();

// For the DOS layer. Before an operation on the host file `host`: the errno
// it is to fail with, 0 to go on. After it succeeded: ends the process when
// a kill was asked for it.
int dos_fault_before(DosOp op, const std::string& host);
void dos_fault_after(DosOp op, const std::string& host);

}  // namespace pc98
