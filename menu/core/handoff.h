// The way out of PELMO (handoff.cpp): the exit dispatcher writes the batch
// file that runs what was chosen, or ends, or restarts; the remembered item
// and the line mode the batch runs next.
#pragma once
#include <cstdint>

void remembered_item_read();
void remembered_item_write();
// Exit dispatcher: it ends the program after a hand-off; returns 0 for
// last_key KEY_K (and keys it does not know), 1 when the batch file could not
// be written: the user has been told and the menu goes on.
int exit_dispatch(int global_entry);
void run_external(const char* line);   // close slots, screen_leave, lines_30, system()
void screen_leave();
void lines_25();
void lines_30();
// At start: the batch file cut back to the quit form when it holds more.
void batch_cut_at_start();
// The exit dispatcher's steps, one by one (the dispatcher runs them in order).
int batch_quit();                      // the two-line form; 0, or -1 when left as it was
int batch_restart();                   // "DASUK /GCLS", then the restart form
int handoff_entry(int global_entry);   // the entry's commands into the batch file; 1: the menu file changed
int handoff_fkey();                    // 1: K prompt path ran the editor, last_key = CMD_RESTART; -1 not written;
                                       // 2: the function-key file changed
int fkey_key_number(uint16_t key);     // 1-30 from the scan code, 0 for none
void fkey_mark(int key_number);        // the key's label panel drawn sunken
void work_files_delete();
void line_mode_choose();               // lines_25 or lines_30 for what the batch runs next
void exit_cleanup_steps();             // clean-up without the program's end
[[noreturn]] void exit_cleanup();      // clean-up, then exit code 0
