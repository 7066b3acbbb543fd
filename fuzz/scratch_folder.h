#pragma once

// The fuzz targets hand their input to code that reads files by name: a
// private folder in memory (/dev/shm where there is one) becomes the
// working folder, and each input is written there before it is read.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zerbin::fuzz {

// Makes the folder, changes into it, and removes it and its files when the
// process exits normally. Aborts when the folder cannot be made.
void enter_scratch_folder();

// Replaces `name` in the working folder with the bytes given. Aborts when
// they cannot be written: a fuzz run without its input tests nothing.
void write_file(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace zerbin::fuzz
