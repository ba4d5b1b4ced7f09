/* The cost floor of one run with the input 33: read the line, write the
 * bytes silnia writes for it, and nothing else. */
#include <unistd.h>

static const char titleAndPrompt[] =
    "\n\n\033[1;36;40m=========OBLICZANIE SILNI=========\033[0m\n\n"
    "Podaj liczb\xA9 naturaln\xA5: ";
static const char resultAndClosing[] =
    "\n\n33!=\033[1;32;40m8683317618811886495518194401280000000\033[0m\n"
    "\n\n Zaraz nast\xA5pi zamkni\xA9"
    "cie programu.\n";

int main(void) {
  char line[64];
  if (write(STDOUT_FILENO, titleAndPrompt, sizeof titleAndPrompt - 1) < 0 ||
      read(STDIN_FILENO, line, sizeof line) < 0 ||
      write(STDOUT_FILENO, resultAndClosing, sizeof resultAndClosing - 1) < 0) {
    return 1;
  }
  return 0;
}
