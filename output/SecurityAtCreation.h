#pragma once
// Which security a temporary file is created with, for an output that
// takes given attributes once it is finished (Windows).

#include <string>

#include "system/FileFacts.h"

// The security descriptor (the form of kSecurityEntry) the file for an
// output that takes `attributes` is created with
// (FileSystem::CreateFor): the owner and DACL they list, where they list
// them (a replaced file's own), so that from its creation the file admits
// nobody the finished output keeps out; empty where they list none: the
// file then takes what its folder gives, as the finished file does.
std::string SecurityAtCreation(const OutputAttributes& attributes);
