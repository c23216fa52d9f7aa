#include "output/AttributePlan.h"

#include <string>

namespace {

// Whether an act's result leaves the output as sound as it may be: done,
// or refused because the file system keeps no such attribute or the
// process may not give it.
bool DoneOrRefused(const Result& result) {
  return result.done() || result.why() == Result::Why::kRefused || result.why() == Result::Why::kUnsupported;
}

// Gives the owner and group where they are kept; tells in `groupGiven`
// whether the file has the group after it. Done, or a failure that is no
// refusal.
Result GiveOwner(OutputFile& file, const OutputAttributes& attributes, bool& groupGiven) {
  groupGiven = true;
  if (!attributes.ownerKept) return Result::Done();
  // A file that has its owner and group already (a new output of this
  // user's own input, the usual case) is spared a change of its inode.
  Entry has;
  if (file.LookAt(has) && has.owner == attributes.owner && has.group == attributes.group) return Result::Done();
  Result owned = file.SetOwner(attributes.owner, attributes.group);
  // A process that may not give a file away may still give it a group of
  // its own: that alone is tried when the pair is refused to it.
  if (owned.why() == Result::Why::kRefused) owned = file.SetGroup(attributes.group);
  if (!DoneOrRefused(owned)) return owned;
  Entry now;
  groupGiven = owned.done() || (file.LookAt(now) && now.group == attributes.group);
  return Result::Done();
}

}  // namespace

Result GiveAttributes(OutputFile& file, const OutputAttributes& attributes) {
  bool groupGiven = true;
  const Result owner = GiveOwner(file, attributes, groupGiven);
  if (!owner) return owner;
  // Without the group, the ACL that names it is not given either: nobody
  // gets in through the group, nor more than the ACL let in.
  const uint32_t mode = groupGiven ? attributes.mode : attributes.modeWithoutGroup;
  const Result moded = file.SetMode(mode);
  if (!DoneOrRefused(moded)) return moded;
  // The ACL comes after the permission bits, which it sets in turn: the
  // group bits of a file with an ACL are its mask. A file created in a
  // folder with a default ACL has one that the replaced file may lack.
  bool acl = false;
  for (const auto& [name, value] : attributes.extended) {
    const bool isAcl = name == kAccessAclEntry;
    if (isAcl && !groupGiven) continue;
    acl = acl || isAcl;
    const Result given = file.SetExtended(name, value);
    if (given) continue;
    if (name == kSecurityEntry) {
      // The owner needs a privilege this process may lack; the DACL, which
      // decides who may open the file, must be given all the same.
      const Result dacl = file.SetExtended(kDaclEntry, value);
      if (!dacl) return dacl;
      continue;
    }
    if (!isAcl) continue;  // A user attribute the file system cannot keep.
    if (!DoneOrRefused(given)) return given;
    // A file system that cannot carry the ACL (ramfs, NFS, CIFS, FUSE) would
    // leave its mask as the group's bits: the bits that let in nobody the
    // ACL keeps out take their place.
    const Result narrowed = file.SetMode(attributes.modeWithoutAcl);
    if (!DoneOrRefused(narrowed)) return narrowed;
  }
  if (acl || (!attributes.aclInherited && groupGiven)) return Result::Done();
  const Result removed = file.RemoveExtended(kAccessAclEntry);
  return DoneOrRefused(removed) ? Result::Done() : removed;
}
