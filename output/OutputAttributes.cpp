#include "output/OutputAttributes.h"

#include <string>

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr uint32_t kPermissionBits = 0777;

bool HasAcl(const OutputAttributes& attributes) {
  for (const auto& entry : attributes.extended) {
    if (entry.first == kAccessAcl) return true;
  }
  return false;
}

// Whether the replaced file lets in nobody the input keeps out, told
// without weighing one ACL against another.
bool LetsInNoMore(const OutputAttributes& replaced, const FileFacts& input) {
  return replaced.owner == input.owner && replaced.group == input.group && !HasAcl(replaced) && input.acl.empty() &&
         (replaced.mode & kPermissionBits & ~input.mode) == 0;
}

}  // namespace

OutputAttributes ChooseOutputAttributes(const FileSystem::Target& found, const FileFacts& input,
                                        uint32_t creationMask) {
  const bool replacesFile = found.standing == FileSystem::Standing::kFile;
  if (replacesFile && (!input.ownersKnown || found.isInput || LetsInNoMore(found.attributes, input))) {
    return found.attributes;
  }
  OutputAttributes attributes;
  attributes.ownerKept = input.ownersKnown;
  attributes.owner = input.owner;
  attributes.group = input.group;
  attributes.mode = input.mode & kPermissionBits & ~creationMask;
  if (!input.acl.empty()) attributes.extended.emplace_back(kAccessAcl, input.acl);
  if (replacesFile) {
    for (const auto& entry : found.attributes.extended) {
      if (entry.first != kAccessAcl) attributes.extended.push_back(entry);
    }
  }
  attributes.aclInherited = found.attributes.aclInherited;
  return attributes;
}
