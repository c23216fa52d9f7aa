#include "output/OutputAttributes.h"

#include <string>

#include "output/ModeWithoutAcl.h"

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr uint32_t kPermissionBits = 0777;

// The ACL listed in `attributes`; empty where none is.
std::string AclOf(const OutputAttributes& attributes) {
  for (const auto& entry : attributes.extended) {
    if (entry.first == kAccessAcl) return entry.second;
  }
  return "";
}

// Whether the replaced file lets in nobody the input keeps out, told
// without weighing one ACL against another.
bool LetsInNoMore(const OutputAttributes& replaced, const FileFacts& input) {
  return replaced.owner == input.owner && replaced.group == input.group && AclOf(replaced).empty() &&
         input.acl.empty() && (replaced.mode & kPermissionBits & ~input.mode) == 0;
}

}  // namespace

OutputAttributes ChooseOutputAttributes(const FileSystem::Target& found, const FileFacts& input,
                                        uint32_t creationMask) {
  const bool replacesFile = found.standing == FileSystem::Standing::kFile;
  if (replacesFile && (!input.ownersKnown || found.isInput || LetsInNoMore(found.attributes, input))) {
    OutputAttributes kept = found.attributes;
    kept.modeWithoutAcl = ModeWithoutAcl(kept.mode, AclOf(kept));
    return kept;
  }
  OutputAttributes attributes;
  attributes.ownerKept = input.ownersKnown;
  attributes.owner = input.owner;
  attributes.group = input.group;
  attributes.mode = input.mode & kPermissionBits & ~creationMask;
  attributes.modeWithoutAcl = ModeWithoutAcl(attributes.mode, input.acl);
  if (!input.acl.empty()) attributes.extended.emplace_back(kAccessAcl, input.acl);
  // User attributes belong to the file's owner: the replaced file's pass on
  // only to an output of the same owner.
  if (replacesFile && found.attributes.owner == attributes.owner) {
    for (const auto& entry : found.attributes.extended) {
      if (entry.first != kAccessAcl) attributes.extended.push_back(entry);
    }
  }
  attributes.aclInherited = found.attributes.aclInherited;
  return attributes;
}
