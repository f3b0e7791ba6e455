// PELMO's main loop (mainloop.cpp): selection on the main menu and in the
// submenus, the calendar's keys, and the way out through the exit
// dispatcher.
#pragma once

[[noreturn]] void main_loop();
