#pragma once
// The titles of a set's patches, in order, as the tests of the running
// program compare sets: those the program's set shows and those a set file
// holds.
#include <string>
#include <vector>

// In the running program.
std::vector<std::string> patches_shown();
// Empty when the file holds no set.
std::vector<std::string> patches_in_file(const std::string& file);
