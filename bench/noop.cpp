// The floor's start-up: a program that returns at once, linked statically so that no dynamic
// loader runs. Its spawn and end are what any program pays before and after its own work.
int main() {
    return 0;
}
