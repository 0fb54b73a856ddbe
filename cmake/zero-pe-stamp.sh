#!/bin/sh
# Sets the time stamp in the file header of a PE file, and the checksum of its optional header
# (which covers the time stamp), to 0, as the linker leaves them (--no-insert-timestamp). objcopy
# writes the current time and a checksum when it rewrites the file, so without this neither the
# stripped binary nor its debug file (whose CRC the debug link holds) would be byte for byte
# repeatable. Windows checks no checksum of a DLL or a program.
set -eu
header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
for field in 8 88; do  # file header: TimeDateStamp; optional header (at 24): CheckSum (at 64)
  printf '\000\000\000\000' | dd of="$1" bs=1 seek=$((header + field)) conv=notrunc status=none
done
