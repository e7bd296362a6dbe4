#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
# A slow disk for bench_scan: shows a folder read-only at a mount point, each folder's
# listing taking LIST_MS and each look at an entry STAT_MS, as a network share or a
# sleeping drive would. Runs in the foreground until unmounted (fusermount -u).
#
#   slowfs.py FOLDER MOUNTPOINT LIST_MS STAT_MS
import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class SlowFolder(Operations):
    def __init__(self, root, list_s, stat_s):
        self.root = root
        self.list_s = list_s
        self.stat_s = stat_s

    def _real(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def getattr(self, path, fh=None):
        time.sleep(self.stat_s)
        try:
            st = os.lstat(self._real(path))
        except OSError as error:
            raise FuseOSError(error.errno)
        keys = ("st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime", "st_ctime")
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        time.sleep(self.list_s)
        try:
            return [".", ".."] + os.listdir(self._real(path))
        except OSError as error:
            raise FuseOSError(error.errno)

    def readlink(self, path):
        return os.readlink(self._real(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self._real(path), flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)


if __name__ == "__main__":
    folder, mountpoint, list_ms, stat_ms = sys.argv[1:5]
    FUSE(SlowFolder(folder, float(list_ms) / 1000, float(stat_ms) / 1000), mountpoint, foreground=True,
         nothreads=False, ro=True, attr_timeout=0, entry_timeout=0)
