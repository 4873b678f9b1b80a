#pragma once

#include <juce_core/juce_core.h>

// The few shared product values the processor reads: the product identity,
// the preset extension and folder, and the keys of the state XML.

// Written into every state and preset XML; the preset reader requires it.
#ifndef KLAVOR_REVERSE_DOMAIN_PRODUCT_ID
#define KLAVOR_REVERSE_DOMAIN_PRODUCT_ID "example.varnek.KlavorDrovia"
#endif
inline constexpr char reverseDomainProductId[] = KLAVOR_REVERSE_DOMAIN_PRODUCT_ID;

inline const juce::String presetExtension{ "vdrnp" };
inline const juce::String productId{ "KlavorDrovia" };
inline const juce::String versionString{ "1.0.0" };
inline const juce::File presetsFolder{
    juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Varnek").getChildFile ("Presets")
};

inline const juce::Identifier valueKey{ "value" };
inline const juce::Identifier idKey{ "id" };
inline const juce::String scaleKey{ "SCALE" };
inline const juce::String miscellaneousKey{ "MISCELLANEOUS" };
inline const juce::String viewKey{ "VIEW" };
