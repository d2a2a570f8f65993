// The floor's start-up: a program that returns at once. Linked statically, no dynamic loader
// runs: its spawn and end are what any program pays before and after its own work. Linked as
// datesrt is, against the shared C library, it shows what loading that library adds.
int main() {
    return 0;
}
