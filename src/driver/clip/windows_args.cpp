// Windows only: wildcards in the arguments, so that `datesrt-clip *.MTS` reads every clip of the
// folder in cmd.exe as it does at a Unix shell. A Unix shell replaces the pattern by the names
// it matches before the program starts; cmd.exe hands it over as it was typed, and the program
// would look for a clip named "*.MTS". MinGW-w64's start-up code asks the C runtime to expand
// the arguments before main when the program sets _dowildcard (what linking CRT_glob.o would
// do): each argument holding * or ? becomes the names it matches, in the order the folder lists
// them, its folder part kept (clips\*.MTS gives clips\00001.MTS ...), matched in either case as
// Windows matches names. An argument that matches nothing is passed on as it was typed, as a
// Unix shell does, and fails as a clip that cannot be opened. main needs no change.

// The start-up code reads this name; it is the C runtime's, not ours.
extern "C" {
int _dowildcard = -1;
}
