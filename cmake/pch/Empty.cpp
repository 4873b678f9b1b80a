// Nothing: the library exists to precompile JUCE's headers for the others.
