#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// A state in JUCE's text form (juce::MemoryBlock::toBase64Encoding), as the
// LV2 client saves it and the standalone app keeps it in its settings: the
// block's length in decimal, a dot, then six bits a character from JUCE's own
// alphabet (".ABC...xyz0123456789+"). JUCE's decoder sizes its block from the
// length before it reads a character, and reads the length as a wrapping int:
// "-1." or "3000000000." asked for 16 EiB and threw std::bad_alloc through
// the host, a plausible huge length allocated and zeroed gigabytes.

// Whether the text (up to numBytes, or a zero byte before that, as JUCE's
// string ends there) is exactly what JUCE writes for a block of at most the
// state cap (KlavorDroviaAudioProcessor::maxStateChunkBytes): digits alone
// before the dot, no character outside the alphabet after it, and as many as
// the length needs, no more and no fewer.
bool isJuceBase64State (const char* text, std::size_t numBytes);
bool isJuceBase64State (const juce::String& text);
