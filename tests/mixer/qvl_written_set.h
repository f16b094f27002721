#pragma once
// Sets as the running program writes them, for the tests that make a patch
// as the operator does and then need many of it.
#include <cstdint>
#include <string>

// A clip of the picture on the layer slot of the first track, as the
// editor's Add puts it there.
void add_picture_layer(const std::string& picture, int slot);

// The set file with its one patch repeated: the set as the program writes
// that many patches made alike; empty when the file holds no patch.
std::string repeated_patch(const std::string& file, int64_t count);
