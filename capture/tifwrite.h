// A minimal baseline TIFF writer: one little-endian image directory and one
// uncompressed strip of 8-bit samples, written from OpenGL's bottom-up rows.
#pragma once

#include <cstdint>
#include <cstdio>

namespace zc {

// Writes the image to name, truncating an existing file. pixels holds height
// rows of width * samples bytes, bottom row first, with no gap between rows.
// Returns 0 when the whole file was written, 1 otherwise; a file that could
// not be written in full is removed.
int ImageWrite_TIFF(const char* name, int* width, int* height, int* samples, unsigned char* pixels);

// As ImageWrite_TIFF, but only into a file it creates itself: returns 2, with
// nothing touched, when a file (or link, or directory) of that name exists;
// 1 on any other failure, with errno telling why.
int ImageCreate_TIFF(const char* name, int* width, int* height, int* samples,
                     unsigned char* pixels);

// The writer's pieces, exposed for tests. Each returns false when its bytes
// could not be handed to the stream.

// Creates name for writing and writes everything before the strip; returns
// the open stream, or nullptr (with no file left behind) on failure.
std::FILE* Open_TIFF_WRITE(const char* name, int* width, int* height, int* samples);
// One 12-byte directory entry: tag, type, count, value.
bool Write_Tag(std::FILE* fp, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
               std::uint32_t value);
// 16-bit and 32-bit numbers, little-endian whatever the host.
bool Write_Short(std::FILE* fp, std::uint16_t value);
bool Write_Long(std::FILE* fp, std::uint32_t value);

} // namespace zc
