// The library's static state.
#include "screen/state.h"

LibOptions lib_options;
LibState lib;
