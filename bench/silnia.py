# The same run in python3, for comparison: the same bytes for one line.
import math
import sys

out = sys.stdout.buffer
out.write(b"\n\n\033[1;36;40m=========OBLICZANIE SILNI=========\033[0m\n\n"
          b"Podaj liczb\xa9 naturaln\xa5: ")
out.flush()
n = int(sys.stdin.readline())
out.write(b"\n\n%d!=\033[1;32;40m%d\033[0m\n" % (n, math.factorial(n)))
out.write(b"\n\n Zaraz nast\xa5pi zamkni\xa9cie programu.\n")
out.flush()
sys.stdin.buffer.read(1)
