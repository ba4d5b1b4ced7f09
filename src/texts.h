// The program's texts, stored in the bytes the console shows: the Polish
// letters are single code page 852 bytes (ą A5, ę A9, ć 86, ł 88, Ł 9D, Ą A4,
// ś 98, ż BE), colours are ANSI SGR sequences and the errors end with a bell.
// A hex escape swallows every hex digit after it, so a literal is split where
// a letter such as D or c follows one ("B\x9D\xA4" "D:").
#pragma once

namespace texts {

inline constexpr char title[] = "\n\n\033[1;36;40m=========OBLICZANIE SILNI=========\033[0m\n\n";

inline constexpr char prompt[] = "Podaj liczb\xA9 naturaln\xA5: ";

inline constexpr char rangeErrorHead[] =
    "\n\n\033[0;37;41mB\x9D\xA4"
    "D:\033[0m Musisz poda\x86 liczb\xA9 naturaln\xA5 w zakresie "
    "\033[1;36;40m0\033[0m-\033[1;36;40m";

inline constexpr char rangeErrorTail[] = "\033[0m.\a";

inline constexpr char resultLineHead[] = "\n\n";
inline constexpr char resultLineMiddle[] = "!=\033[1;32;40m";
inline constexpr char resultLineTail[] = "\033[0m\n";

inline constexpr char closingNotice[] =
    "\n\n Zaraz nast\xA5pi zamkni\xA9"
    "cie programu.";

inline constexpr char invalidInputError[] =
    "\n\n\033[0;37;41mB\x9D\xA4"
    "D:\033[0m Nie wpisano dodatniej liczby ca\x88kowitej... \a";

// On standard error, after a run whose output the system did not take; the
// reason follows.
inline constexpr char lostOutputError[] =
    "B\x9D\xA4"
    "D: nie uda\x88o si\xA9 wypisa\x86 danych na standardowe wyj\x98"
    "cie: ";

// On standard error, after a run whose line could not be read; the reason
// follows.
inline constexpr char failedReadError[] =
    "B\x9D\xA4"
    "D: nie uda\x88o si\xA9 odczyta\x86 standardowego wej\x98"
    "cia: ";

// The reasons for every cause that reading, writing and closing report;
// a Windows error without one is named by its number after
// windowsErrorReason, and the system words any other on POSIX.
inline constexpr char noSpaceLeft[] =
    "brak miejsca na urz\xA5"
    "dzeniu";
inline constexpr char brokenPipe[] = "przerwany potok";
inline constexpr char outputClosed[] =
    "standardowe wyj\x98"
    "cie jest zamkni\xA9te";
inline constexpr char inputClosed[] =
    "standardowe wej\x98"
    "cie jest zamkni\xA9te";
inline constexpr char outputOpenForReadingOnly[] =
    "standardowe wyj\x98"
    "cie jest otwarte tylko do odczytu";
inline constexpr char inputOpenForWritingOnly[] =
    "standardowe wej\x98"
    "cie jest otwarte tylko do zapisu";
inline constexpr char inputOutputError[] =
    "b\x88\xA5"
    "d wej\x98"
    "cia/wyj\x98"
    "cia";
inline constexpr char fileTooLarge[] = "plik zbyt du\xBEy";
inline constexpr char diskQuotaExceeded[] = "przekroczony limit dyskowy";
inline constexpr char temporarilyUnavailable[] = "zasoby chwilowo niedost\xA9pne";
inline constexpr char connectionReset[] =
    "po\x88\xA5"
    "czenie zerwane przez drug\xA5 stron\xA9";
inline constexpr char noDestinationAddress[] = "nie podano adresu docelowego";
inline constexpr char interruptedCall[] =
    "przerwane wywo\x88"
    "anie systemowe";
inline constexpr char invalidArgument[] = "nieprawid\x88owy argument";
inline constexpr char networkDown[] =
    "sie\x86 nie dzia\x88"
    "a";
inline constexpr char networkUnreachable[] = "sie\x86 jest nieosi\xA5galna";
inline constexpr char noBufferSpace[] = "brak miejsca w buforach systemu";
inline constexpr char outOfMemory[] =
    "brak pami\xA9"
    "ci";
inline constexpr char noSuchDeviceOrAddress[] =
    "nie ma takiego urz\xA5"
    "dzenia ani adresu";
inline constexpr char notPermitted[] = "operacja niedozwolona";
inline constexpr char accessDenied[] = "odmowa dost\xA9pu";
inline constexpr char inputIsADirectory[] =
    "standardowe wej\x98"
    "cie jest katalogiem";
inline constexpr char pipeNotOpenYet[] = "drugi koniec potoku nie jest jeszcze otwarty";
inline constexpr char pipeInBadState[] = "nieprawid\x88owy stan potoku";
inline constexpr char windowsErrorReason[] =
    "b\x88\xA5"
    "d systemu Windows ";

}  // namespace texts
