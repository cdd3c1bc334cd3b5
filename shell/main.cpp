// The engine's executable, in both roles: the manager, or with "--child" and a widget's path the
// process of that one widget.
#include "shell/CApplication.h"

int main(int argc, char** argv) { return CApplication::Main(argc, argv); }
