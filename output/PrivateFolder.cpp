/*
 * Judges from the answers of the three acts that make a run folder private whether it ended
 * private, allowing refusals only where the file system itself keeps no modes or ACLs.
 */
#include "output/PrivateFolder.h"

namespace {

bool Refused(const Result& result) {
  return result.why() == Result::Why::kRefused || result.why() == Result::Why::kUnsupported;
}

// Whether the removal of an ACL leaves the folder without it.
bool AclGone(const Result& removed, bool keepsModes) {
  return removed.done() || removed.why() == Result::Why::kUnsupported ||
         (!keepsModes && removed.why() == Result::Why::kRefused);
}

}  // namespace

bool IsMadePrivate(const Result& mode, const Result& defaultAcl, const Result& accessAcl, const Entry& after,
                   bool keepsModes) {
  // 07077 masks every bit but the owner's read, write and execute.
  const bool moded =
      mode.done() || (Refused(mode) && (!keepsModes || (after.isFolder && (after.mode & 07077) == 0)));
  return moded && AclGone(defaultAcl, keepsModes) && AclGone(accessAcl, keepsModes);
}
