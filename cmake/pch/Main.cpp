// Nothing: the program exists to precompile JUCE's headers for the others.
int main() { return 0; }
