// The program folder of the core DSP tests: the shipped configuration and loop.out in a fresh
// folder, set as the program directory before any test runs (it is fixed at its first use).
#pragma once
#include <string>

const std::string& TestProgramDir();
