#!/bin/sh
# Starts wine with the address layout fixed. Debian's wine64 has no
# preloader: its loader sits at 0x7d000000, and a random layout puts the
# loader's heap anywhere in the next GiB. About one start in 2000 the heap
# then covers 0x7ffe0000, where Windows keeps its shared user data, and wine
# ends with status 1 before the program runs ("failed to map the shared user
# data"). Without the randomness the heap follows the loader, always clear
# of it; child processes inherit the fixed layout.
if setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R wine "$@"
fi
exec wine "$@"
