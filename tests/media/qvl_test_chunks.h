#pragma once
// Chunk files written by the tests: the real header and LZF-packed records
// of a test medium's frames, with ways to spoil them.
#include "media/qvl_cached_media.h"

#include <cstdint>
#include <string>
#include <vector>

class qvl_test_medium;

// The file bytes of the medium's chunk starting at start: the header and
// one record per frame holding the frame's bytes for raw media, their first
// DXT frame size as the DXT blocks of other media.
std::vector<unsigned char> chunk_bytes(qvl_test_medium& medium, int64_t start);

void write_file(const wxString& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> read_file(const wxString& path);

// The offset of record i (from 0) of a chunk file.
int64_t record_offset(const std::vector<unsigned char>& bytes, int i);

uint64_t get_le(const std::vector<unsigned char>& bytes, size_t offset, int size);
void put_le(std::vector<unsigned char>& bytes, size_t offset, int size, uint64_t value);
