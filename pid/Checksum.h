#pragma once
// The arithmetic of the checksum line. All of it is signed 32-bit and wraps
// around on overflow, as stored files were checksummed that way.

#include <cstdint>
#include <string_view>

// The sum of `bytes`, each taken as a signed 8-bit value (-128 to 127).
int32_t ByteSum(std::string_view bytes);

// The product of the two sums, wrapped to 32 bits, modulo 13131313; the
// remainder has the sign of the product.
int32_t Checksum(int32_t contentSum, int32_t keySum);
