// Placeholder program entry until the DOS module lands.
#include "platform/crt.h"
int main(int argc, char** argv) { return dos_main(argc, argv); }
