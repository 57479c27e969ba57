// Helpers shared by the test files.
#pragma once

#include <string>

// Allocates the engine's working storage and move tables once per test process.
void ensure_engine_initialised();

// Path of an executable built with the project (vorn, perft, bench).
std::string built_executable(const std::string& name);
