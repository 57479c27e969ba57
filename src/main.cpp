#include <cstdio>

#include "uci/command_loop.h"

int main() { return engine_main(stdin, stdout); }
