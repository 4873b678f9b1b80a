#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>

// What the manual and the README say of each factory preset, read against the
// preset's values: each line names a factory preset, every preset has one, and
// what a line claims of a control holds.
namespace
{
// The preset lines of a document's "Factory presets" section, by preset name.
std::map<std::string, std::string> presetLines (const char* path, const std::regex& line)
{
    std::ifstream in (path);
    EXPECT_TRUE (in.good()) << path;
    std::map<std::string, std::string> lines;
    bool inSection = false;

    for (std::string text; std::getline (in, text);)
    {
        if (text.rfind ("## ", 0) == 0)
            inSection = text == "## Factory presets";

        std::smatch match;
        if (inSection && std::regex_match (text, match, line))
        {
            EXPECT_TRUE (lines.emplace (match[1], match[2]).second) << "twice: " << match[1];
        }
    }

    return lines;
}

bool atNoon (float value) { return value == 0.5f; }

struct Claim
{
    const char* words; // a regular expression
    std::function<bool (const FactoryPreset&)> holds;
};

// Claims a line can make, with what the preset's values must be for each.
const Claim claims[] = {
    { R"(every knob at noon(?! but LEVEL and DRY/WET))",
      [] (const auto& p)
      {
          return atNoon (p.inputVol) && atNoon (p.boostLevel) && atNoon (p.edge) && atNoon (p.gain) && atNoon (p.low)
                 && atNoon (p.high) && atNoon (p.level) && atNoon (p.dryWet);
      } },
    { R"(every knob at noon but LEVEL and DRY/WET)",
      [] (const auto& p)
      {
          return atNoon (p.inputVol) && atNoon (p.boostLevel) && atNoon (p.edge) && atNoon (p.gain) && atNoon (p.low)
                 && atNoon (p.high) && !atNoon (p.level) && !atNoon (p.dryWet);
      } },
    { R"(fully wet)", [] (const auto& p) { return p.dryWet == 1.0f; } },
    { R"(blended with the dry)", [] (const auto& p) { return p.dryWet > 0.0f && p.dryWet < 1.0f; } },
    { R"(boost off|the preamp alone)", [] (const auto& p) { return !p.boost; } },
    { R"(\bboosted\b|the boost into)", [] (const auto& p) { return p.boost; } },
    { R"(oversampling off)", [] (const auto& p) { return p.oversampling == 0; } },
    { R"(\b([248])x oversampled)", nullptr }, // checked below: the factor named
    { R"(full gain)", [] (const auto& p) { return p.gain == 1.0f; } },
    { R"(half gain|GAIN at noon)", [] (const auto& p) { return atNoon (p.gain); } },
    { R"(GAIN just past noon)", [] (const auto& p) { return p.gain > 0.5f && p.gain <= 0.6f; } },
    { R"(lean lows|lows held back)", [] (const auto& p) { return p.low < 0.5f; } },
    { R"(open highs)", [] (const auto& p) { return p.high > 0.5f; } },
    { R"(\bdark\b)", [] (const auto& p) { return p.high < 0.5f; } },
};

void checkLines (const std::map<std::string, std::string>& lines)
{
    EXPECT_EQ (lines.size(), std::size (factoryPresets));
    int checked = 0;

    for (const auto& preset : factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto line = lines.find (preset.name);
        ASSERT_NE (line, lines.end()) << "no line for " << preset.name;
        const auto& text = line->second;

        for (const auto& claim : claims)
        {
            std::smatch match;
            if (!std::regex_search (text, match, std::regex (claim.words)))
                continue;
            ++checked;
            if (claim.holds != nullptr)
                EXPECT_TRUE (claim.holds (preset)) << "\"" << match[0] << "\" in: " << text;
            else
                EXPECT_EQ (1 << preset.oversampling, std::stoi (match[1])) << text;
        }
    }

    // Each document names a factory preset per line and claims something of most.
    EXPECT_GE (checked, 12);
}

TEST (PresetClaims, ManualStatesEachFactoryPresetTruly)
{
    checkLines (presetLines (KLAVOR_MANUAL_TEXT, std::regex (R"(- ([^:]+): (.*))")));
}

TEST (PresetClaims, ReadmeStatesEachFactoryPresetTruly)
{
    checkLines (presetLines (KLAVOR_README, std::regex (R"(\| ([A-Z][^|]*) \| (.*) \|)")));
}
} // namespace
