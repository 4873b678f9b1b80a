#pragma once

// Values the product is built with. They come from CMake cache entries
// (resources/CMakeLists.txt), so a release build sets the maker's real
// addresses and names without touching the code. Plain character arrays:
// constant-initialised, so they can be read at any time, even while other
// source files are still being initialised.

// Written into every state and preset XML; the preset reader requires it.
extern const char reverseDomainProductId[];

// Where the newer-version notice sends the user.
extern const char downloadPageAddress[];

namespace BuildSettings
{
extern const char makerWebAddress[];
extern const char companyName[];
extern const char fftLibraryAuthor[];

constexpr int numDeveloperNames = 14;
extern const char* const developerNames[numDeveloperNames];
} // namespace BuildSettings
