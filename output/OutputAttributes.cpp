#include "output/OutputAttributes.h"

#include <string>

#include "output/MaskedAcl.h"
#include "output/ModeWithoutAcl.h"
#include "output/Replaceable.h"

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

// Whether `output` lets in nobody whom `replaced` kept out. The owner, the
// same for both, may always give himself the right to read; an ACL on the
// output is weighed only against the very same ACL. Otherwise the group's
// and others' bits of the output stay within those of the replaced file
// that let in nobody its ACL kept out; where the groups differ, a member of
// the output's group may have been anybody but the owner to the replaced
// file, and so may anybody among the output's others.
bool NoMoreReadable(const OutputAttributes& output, const OutputAttributes& replaced) {
  if (output.owner != replaced.owner) return false;
  const std::string outputAcl = AclOf(output);
  if (!outputAcl.empty()) return outputAcl == AclOf(replaced) && output.group == replaced.group;
  const uint32_t open = ModeWithoutAcl(replaced.mode, AclOf(replaced));
  uint32_t allowed = open & 077;
  if (output.group != replaced.group) {
    const uint32_t anybody = (open >> 3) & open & 07;
    allowed = (anybody << 3) | anybody;
  }
  return (output.mode & 077 & ~allowed) == 0;
}

// `found` and `input` as far as they may be trusted: a file whose ACL (or,
// for a replaced file, any extended attribute) could not be read may keep
// anyone out, and is taken for one that lets in its owner alone, with no
// user attributes to pass on.
FileSystem::Target Readable(const FileSystem::Target& found, FileFacts& input) {
  if (input.aclUnread) input.mode = OwnerOnly(input.mode);
  FileSystem::Target readable;
  readable.standing = found.standing;
  readable.id = found.id;
  readable.attributes = found.attributes;
  if (readable.attributes.extendedUnread) {
    readable.attributes.mode = OwnerOnly(readable.attributes.mode);
    readable.attributes.extended.clear();
  }
  return readable;
}

}  // namespace

OutputAttributes ChooseOutputAttributes(const FileSystem::Target& target, const FileFacts& inputAsRead,
                                        uint32_t creationMask) {
  FileFacts input = inputAsRead;
  const FileSystem::Target found = Readable(target, input);
  const bool replacesFile = found.standing == FileSystem::Standing::kFile;
  if (replacesFile && (!input.ownersKnown || IsTheInput(found, input) || LetsInNoMore(found.attributes, input))) {
    OutputAttributes kept = found.attributes;
    kept.modeWithoutAcl = ModeWithoutAcl(kept.mode, AclOf(kept));
    kept.modeWithoutGroup = kept.modeWithoutAcl & ~uint32_t{070};
    return kept;
  }
  OutputAttributes attributes;
  attributes.ownerKept = input.ownersKnown;
  attributes.owner = input.owner;
  attributes.group = input.group;
  attributes.mode = input.mode & kPermissionBits & ~creationMask;
  // The creation mask bounds the ACL as it bounds the bits: setting the ACL
  // sets the bits to its own. One that cannot be read is not passed on.
  if (!input.acl.empty()) {
    const auto masked = MaskedAcl(input.acl, creationMask);
    if (masked) {
      attributes.extended.emplace_back(kAccessAcl, *masked);
    } else {
      attributes.mode = ModeWithoutAcl(attributes.mode, input.acl);
    }
  }
  attributes.modeWithoutAcl = ModeWithoutAcl(attributes.mode, AclOf(attributes));
  attributes.modeWithoutGroup = attributes.modeWithoutAcl & ~uint32_t{070};
  // User attributes belong to the file's owner, and are for those who could
  // read the replaced file: they pass on only to an output of the same
  // owner that lets in nobody that file kept out.
  if (replacesFile && NoMoreReadable(attributes, found.attributes)) {
    for (const auto& entry : found.attributes.extended) {
      if (entry.first != kAccessAcl) attributes.extended.push_back(entry);
    }
  }
  attributes.aclInherited = found.attributes.aclInherited;
  return attributes;
}
