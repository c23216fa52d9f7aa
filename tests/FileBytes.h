#pragma once
// Writing and reading a whole file's bytes in the portable tests, which
// run on both systems (std::filesystem paths).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Writes `bytes` to `path`, in binary, replacing what was there.
inline void Put(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of `path`; "" where it cannot be read.
inline std::string Get(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
