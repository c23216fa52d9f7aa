/*
 * Returns the value of the first kSecurityEntry extended attribute, else empty.
 */
#include "output/SecurityAtCreation.h"

std::string SecurityAtCreation(const OutputAttributes& attributes) {
  for (const auto& entry : attributes.extended) {
    if (entry.first == kSecurityEntry) return entry.second;
  }
  return std::string();
}
