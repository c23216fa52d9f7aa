#pragma once
// Who made the mount a file lies on (Linux): on a file system another user
// mounted, the owners it reports are that user's word, not the kernel's.

#include <sys/types.h>

// The user who mounted the file system of device `device` (a file's
// st_dev): for a FUSE mount, the user_id it was mounted with; 0 for any
// other, which root mounted (or root's mount program, for a device that
// root named in /etc/fstab for users to mount). Read from
// /proc/self/mountinfo once per device and kept; safe on several threads at
// once. A device that is not in the table is no FUSE mount's: the kernel
// gives every file of a FUSE mount the device of the mount itself. 0 as
// well where the table cannot be read (no /proc): nothing is kept then, and
// the next call reads it again.
uid_t MountMaker(dev_t device);
