#include "tests/support/Lv2Host.h"
#include "plugin/FileNames.h"
#include "tests/support/CraftedStates.h"
#include "tests/support/FileNameCases.h"
#include "tests/support/SmallStackThread.h"

#include <juce_core/juce_core.h>

#include <dlfcn.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

// Last: Xlib's macros clash with names in the headers above.
#include "tests/support/WindowManagerAtoms.h"

#include <X11/Xutil.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The plug-in's XML state inside what it saves through the state interface:
// JUCE's base64 text of the binary XML chunk.
std::unique_ptr<juce::XmlElement> decodeState (const std::map<std::string, std::pair<std::string, std::string>>& saved)
{
    const auto it = saved.find (std::string (KLAVOR_LV2_URI) + ":StateString");
    if (it == saved.end())
        return {};

    juce::MemoryBlock chunk;
    if (!chunk.fromBase64Encoding (juce::String::fromUTF8 (it->second.first.c_str())) || chunk.getSize() <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (chunk.getData());
    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) chunk.getSize() - 8));
}

// The text a state holds for a parameter in the current program's active channel.
juce::String storedText (const juce::XmlElement& state, const juce::String& id)
{
    const auto* properties = state.getChildByName ("Properties");
    const auto* program =
        properties != nullptr ? properties->getChildElement (properties->getIntAttribute ("activePreset")) : nullptr;
    const auto* channel =
        program != nullptr ? program->getChildElement (program->getIntAttribute ("activeChannel")) : nullptr;
    if (channel != nullptr)
        for (const auto* value : channel->getChildIterator())
            if (value->getStringAttribute ("property") == id)
                return value->getAllSubText();
    return {};
}

// Sets control input ports by symbol, as a host does between blocks.
void setControls (::Lv2Host::Instance& instance, const std::vector<std::pair<std::string, float>>& values)
{
    for (const auto& [symbol, value] : values)
        instance.control (symbol) = value;
}

float testSample (int n, int channel)
{
    const double t = n / sampleRate;
    return (float) (std::exp (-2.0 * std::fmod (t, 0.4))
                    * (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 196.0 * t + channel)
                       + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 784.0 * t)));
}

class Lv2Host : public ::testing::Test
{
protected:
    ::Lv2Host::World world_{ KLAVOR_LV2_BUNDLE_DIR, KLAVOR_LV2_URI };
};
} // namespace

// What a host reads of each parameter: an input control port named after it,
// in parameter order after JUCE's own ports, whose symbol is the parameter's
// ID, with its range and default in plain units and what kind of control it
// is: Ardour shows a toggle as a switch and an enumeration as a list of its
// scale points. None is a patch:writable property any more (Ardour 7 shows
// those as 0 whatever the plug-in says).
TEST_F (Lv2Host, ParametersAreControlPorts)
{
    enum class Kind
    {
        toggle,
        choice,
        knob
    };

    struct Port
    {
        const char* symbol;
        const char* name;
        Kind kind;
        float defaultValue, maximum;
        std::vector<std::string> labels;
    };

    const Port table[] = {
        { "KDRV_000000", "onBypass", Kind::toggle, 1.0f, 1.0f, { "Off", "On" } },
        { "KDRV_000010", "inputVol", Kind::knob, 0.5f, 1.0f, {} },
        { "KDRV_000100", "boostOffOn", Kind::choice, 1.0f, 1.0f, { "Boost Off", "Boost On" } },
        { "KDRV_000200", "boostLevel", Kind::knob, 0.784f, 1.0f, {} },
        { "KDRV_000300", "edge", Kind::knob, 0.768f, 1.0f, {} },
        { "KDRV_000400", "gain", Kind::knob, 0.568f, 1.0f, {} },
        { "KDRV_000500", "low", Kind::knob, 1.0f, 1.0f, {} },
        { "KDRV_000600", "high", Kind::knob, 0.236f, 1.0f, {} },
        { "KDRV_000700", "level", Kind::knob, 0.42f, 1.0f, {} },
        { "KDRV_000800", "dryWet", Kind::knob, 1.0f, 1.0f, {} },
        { "KDRV_000810", "oversampling", Kind::choice, 0.0f, 3.0f, { "1 x", "2 x", "4 x", "8 x" } },
    };

    auto* world = world_.get();
    const auto* plugin = world_.plugin();
    const auto uri = [world] (const char* text) { return lilv_new_uri (world, text); };
    auto* inputPort = uri (LV2_CORE__InputPort);
    auto* controlPort = uri (LV2_CORE__ControlPort);
    auto* toggled = uri (LV2_CORE__toggled);
    auto* enumeration = uri (LV2_CORE__enumeration);
    auto* integer = uri (LV2_CORE__integer);
    // JUCE's own ports come first: two audio inputs and outputs, then five.
    const uint32_t firstIndex = 9;

    for (size_t i = 0; i < std::size (table); ++i)
    {
        const auto& expected = table[i];
        SCOPED_TRACE (expected.symbol);
        auto* symbol = lilv_new_string (world, expected.symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        ASSERT_NE (port, nullptr);

        EXPECT_EQ (lilv_port_get_index (plugin, port), firstIndex + i);
        EXPECT_TRUE (lilv_port_is_a (plugin, port, inputPort));
        EXPECT_TRUE (lilv_port_is_a (plugin, port, controlPort));
        auto* name = lilv_port_get_name (plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), expected.name);
        lilv_node_free (name);

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
        ASSERT_NE (defaultValue, nullptr);
        ASSERT_NE (minimum, nullptr);
        ASSERT_NE (maximum, nullptr);
        EXPECT_FLOAT_EQ (lilv_node_as_float (defaultValue), expected.defaultValue);
        EXPECT_FLOAT_EQ (lilv_node_as_float (minimum), 0.0f);
        EXPECT_FLOAT_EQ (lilv_node_as_float (maximum), expected.maximum);
        // A knob's bounds are decimals, which lilv reads as floats, a list's are integers.
        EXPECT_EQ (lilv_node_is_float (maximum), expected.kind == Kind::knob);
        EXPECT_EQ (lilv_node_is_int (maximum), expected.kind != Kind::knob);
        for (auto* node : { defaultValue, minimum, maximum })
            lilv_node_free (node);

        EXPECT_EQ (lilv_port_has_property (plugin, port, toggled), expected.kind == Kind::toggle);
        EXPECT_EQ (lilv_port_has_property (plugin, port, enumeration), expected.kind == Kind::choice);
        EXPECT_EQ (lilv_port_has_property (plugin, port, integer), expected.kind == Kind::choice);

        // Scale points in order of their values, each the plain value of its choice.
        std::vector<std::pair<float, std::string>> points;
        auto* scalePoints = lilv_port_get_scale_points (plugin, port);
        LILV_FOREACH (scale_points, p, scalePoints)
        {
            const auto* point = lilv_scale_points_get (scalePoints, p);
            points.emplace_back (lilv_node_as_float (lilv_scale_point_get_value (point)),
                                 lilv_node_as_string (lilv_scale_point_get_label (point)));
        }
        lilv_scale_points_free (scalePoints);
        std::sort (points.begin(), points.end());
        ASSERT_EQ (points.size(), expected.labels.size());
        for (size_t k = 0; k < points.size(); ++k)
        {
            EXPECT_EQ (points[k].second, expected.labels[k]);
            EXPECT_FLOAT_EQ (points[k].first, (float) k);
        }
    }

    for (auto* node : { inputPort, controlPort, toggled, enumeration, integer })
        lilv_node_free (node);

    EXPECT_TRUE (world_.objects (world_.pluginUri(), LV2_PATCH__writable).empty());
    EXPECT_TRUE (world_.objects (world_.pluginUri(), LV2_PATCH__readable).empty());
}

// A host builds a list from a port's scale points and sets the port to the
// value of the point picked; the plug-in must then be at the choice of that label.
TEST_F (Lv2Host, ScalePointsSelectTheChoiceTheyName)
{
    struct Choices
    {
        const char* id;
        std::vector<std::string> labels;
        std::vector<juce::String> storedTexts;
    };

    const Choices table[] = {
        { "KDRV_000000", { "Off", "On" }, { "false", "true" } },
        { "KDRV_000100", { "Boost Off", "Boost On" }, { "0", "1" } },
        { "KDRV_000810", { "1 x", "2 x", "4 x", "8 x" }, { "0", "1", "2", "3" } },
    };

    ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
    const auto* plugin = world_.plugin();
    int portsWithPoints = 0;

    for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        auto* scalePoints = lilv_port_get_scale_points (plugin, port);
        if (scalePoints == nullptr)
            continue;

        ++portsWithPoints;
        const auto* choices =
            std::find_if (std::begin (table), std::end (table), [&] (const Choices& c) { return symbol == c.id; });
        ASSERT_NE (choices, std::end (table)) << symbol << " has scale points";
        ASSERT_EQ (lilv_scale_points_size (scalePoints), choices->labels.size()) << symbol;

        LILV_FOREACH (scale_points, p, scalePoints)
        {
            const auto* point = lilv_scale_points_get (scalePoints, p);
            const std::string pointLabel = lilv_node_as_string (lilv_scale_point_get_label (point));
            const float value = lilv_node_as_float (lilv_scale_point_get_value (point));
            SCOPED_TRACE (symbol + " '" + pointLabel + "' = " + std::to_string (value));
            const auto label = std::find (choices->labels.begin(), choices->labels.end(), pointLabel);
            ASSERT_NE (label, choices->labels.end());

            instance.control (symbol) = value;
            instance.run (blockSize);
            const auto state = decodeState (instance.saveState());
            ASSERT_NE (state, nullptr);
            EXPECT_EQ (storedText (*state, choices->id),
                       choices->storedTexts[(size_t) (label - choices->labels.begin())]);
        }
        lilv_scale_points_free (scalePoints);
    }

    EXPECT_EQ (portsWithPoints, (int) std::size (table));
}

// The host's port values reach the parameters at the next block, and only a
// port the host changes does: a state restored while the host's ports hold
// other values (the host set them before restoring, or they went stale
// while the plug-in changed program) is kept until the host moves a port.
TEST_F (Lv2Host, PortValuesReachTheParametersButDoNotUndoARestore)
{
    ::Lv2Host::Instance first (world_, sampleRate, blockSize);
    setControls (first, { { "KDRV_000400", 0.8f }, { "KDRV_000100", 0.0f }, { "KDRV_000810", 2.0f } });
    first.run (blockSize);
    const auto saved = first.saveState();
    const auto state = decodeState (saved);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (storedText (*state, "KDRV_000400"), "0.80000");
    EXPECT_EQ (storedText (*state, "KDRV_000100"), "0");
    EXPECT_EQ (storedText (*state, "KDRV_000810"), "2");

    // The host's ports say otherwise before the restore and its first block.
    ::Lv2Host::Instance second (world_, sampleRate, blockSize);
    setControls (second, { { "KDRV_000400", 0.25f }, { "KDRV_000810", 1.0f } });
    ASSERT_EQ (second.restoreState (saved), LV2_STATE_SUCCESS);
    for (int block = 0; block < 3; ++block)
        second.run (blockSize);
    auto restored = decodeState (second.saveState());
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (storedText (*restored, "KDRV_000400"), "0.80000");
    EXPECT_EQ (storedText (*restored, "KDRV_000100"), "0");
    EXPECT_EQ (storedText (*restored, "KDRV_000810"), "2");

    // A port the host moves then rules; the others stay.
    second.control ("KDRV_000400") = 0.3f;
    second.run (blockSize);
    restored = decodeState (second.saveState());
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (storedText (*restored, "KDRV_000400"), "0.30000");
    EXPECT_EQ (storedText (*restored, "KDRV_000810"), "2");
}

namespace
{
using SavedState = std::map<std::string, std::pair<std::string, std::string>>;

// One of the bundle's presets as a host loads it: JUCE's program preset holds
// the program's index alone.
SavedState programPreset (int32_t program)
{
    return { { std::string (KLAVOR_LV2_URI) + ":Program",
               { std::string (reinterpret_cast<const char*> (&program), sizeof (program)), LV2_ATOM__Int } } };
}

// An offline render as a host's export makes it (activation resets the instance).
std::vector<float> renderOffline (::Lv2Host::Instance& instance)
{
    instance.reactivate();
    instance.setFreeWheeling (true);
    std::vector<float> output;
    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < instance.numAudioInputs(); ++c)
            for (int i = 0; i < blockSize; ++i)
                instance.audioInput (c)[i] = testSample (block * blockSize + i, c);
        instance.run (blockSize);
        for (int c = 0; c < instance.numAudioOutputs(); ++c)
            output.insert (output.end(), instance.audioOutput (c), instance.audioOutput (c) + blockSize);
    }
    instance.setFreeWheeling (false);
    return output;
}

size_t differingSamples (const std::vector<float>& a, const std::vector<float>& b)
{
    size_t differing = a.size() != b.size() ? std::max (a.size(), b.size()) : 0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        differing += a[i] != b[i] ? 1 : 0;
    return differing;
}

// The keys whose values differ between two saved states.
std::string differingKeys (const SavedState& a, const SavedState& b)
{
    std::string keys;
    for (const auto* from : { &a, &b })
        for (const auto& [key, value] : *from)
        {
            const auto* other = from == &a ? &b : &a;
            const auto it = other->find (key);
            if ((it == other->end() || it->second != value) && keys.find (key) == std::string::npos)
                keys += key + " ";
        }
    return keys;
}
} // namespace

// A session saved after the host loaded one of the bundle's presets: the
// host's ports still hold the edits of the program before (an LV2 host cannot
// learn the new program's values without the editor), while the plug-in plays
// the new program. Reloading, the host writes those stale values back to the
// ports, in whatever order it restores, connects and writes (Ardour restores,
// then runs a block with the values it wrote before the restore): they are no
// edit, also where the host's Turtle rounded them (lilv keeps 8 decimals;
// Ardour keeps its ports' values exactly in a file of its own). The reload
// plays what played when it was saved, its state saves as it was saved, and a
// port the host then moves plays. The plug-in's state is kept as Turtle, as
// lilv's hosts and Ardour keep it.
TEST_F (Lv2Host, ReloadPlaysWhatWasSavedInAnyOrderOfTheHost)
{
    const std::vector<std::pair<std::string, float>> edits = { { "KDRV_000400", 0.95f },
                                                               { "KDRV_000700", 0.8f },
                                                               { "KDRV_000600", 0.9f },
                                                               { "KDRV_000100", 0.0f },
                                                               // a value Turtle's float form rounds
                                                               { "KDRV_000010", 1.0f / 12.0f } };

    ::Lv2Host::Instance saving (world_, sampleRate, blockSize);
    setControls (saving, edits);
    const auto edited = renderOffline (saving);
    ASSERT_EQ (saving.restoreState (programPreset (1)), LV2_STATE_SUCCESS);
    for (int block = 0; block < 3; ++block)
        saving.run (blockSize);
    const auto session = saving.saveSession();
    const auto saved = saving.saveState();
    const auto played = renderOffline (saving);
    const auto savedXml = decodeState (saved);
    ASSERT_NE (savedXml, nullptr);
    ASSERT_EQ (storedText (*savedXml, "KDRV_000400"), "0.56800");
    ASSERT_GT (differingSamples (played, edited), played.size() / 2) << "the edits play as the program does";

    // What a host on lilv writes back: the session's port values, the edits
    // among them, one rounded.
    const auto rounded = saving.sessionPortValues (session);
    for (const auto& [symbol, value] : edits)
    {
        const auto it =
            std::find_if (rounded.begin(), rounded.end(), [&] (const auto& v) { return v.first == symbol; });
        ASSERT_NE (it, rounded.end()) << symbol;
        EXPECT_NEAR (it->second, value, 1.0e-8f) << symbol;
    }
    ASSERT_EQ (std::find (rounded.begin(), rounded.end(), edits.back()), rounded.end()) << "1/12 given back exactly";

    enum class Order
    {
        restoreThenPorts,
        portsThenRestore,
        portsConnectedLate,
        restoreRunThenPorts
    };

    struct Case
    {
        const char* name;
        Order order;
        const std::vector<std::pair<std::string, float>>& portValues;
    };

    const Case cases[] = {
        { "restore, then the ports (lilv's order)", Order::restoreThenPorts, rounded },
        { "restore, then the exact ports (Ardour's)", Order::restoreThenPorts, edits },
        { "the ports, then restore", Order::portsThenRestore, rounded },
        { "restore, then the ports connected", Order::portsConnectedLate, rounded },
        { "restore, a block, then the ports", Order::restoreRunThenPorts, rounded },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        using Controls = ::Lv2Host::Instance::Controls;
        ::Lv2Host::Instance reloaded (world_, sampleRate, blockSize,
                                      c.order == Order::portsConnectedLate ? Controls::connectedLater
                                                                           : Controls::connected);
        if (c.order == Order::portsThenRestore)
            setControls (reloaded, c.portValues);
        reloaded.restoreSession (session);
        if (c.order == Order::restoreRunThenPorts)
            reloaded.run (blockSize);
        setControls (reloaded, c.portValues);
        if (c.order == Order::portsConnectedLate)
            reloaded.connectControls();

        EXPECT_EQ (differingSamples (renderOffline (reloaded), played), 0u);
        const auto again = reloaded.saveState();
        EXPECT_TRUE (again == saved) << "differing keys: " << differingKeys (again, saved);

        // The host's own edit after the reload.
        reloaded.control ("KDRV_000400") = 0.3f;
        reloaded.run (blockSize);
        const auto edit = decodeState (reloaded.saveState());
        ASSERT_NE (edit, nullptr);
        EXPECT_EQ (storedText (*edit, "KDRV_000400"), "0.30000");
        EXPECT_EQ (storedText (*edit, "KDRV_000700"), "0.42000");
    }
}

// A saved value JUCE's client decodes by its length prefix, sizing its
// buffer before it reads a character: "-1." threw std::bad_alloc through the
// host, which ended. A damaged value is refused and the state kept; a value at
// the state's cap still loads.
TEST_F (Lv2Host, DamagedStateStringsAreRefusedAndTheStateKept)
{
    const auto key = std::string (KLAVOR_LV2_URI) + ":StateString";
    ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
    const auto fresh = instance.saveState();

    ::Lv2Host::Instance other (world_, sampleRate, blockSize);
    setControls (other, { { "KDRV_000400", 0.8f } });
    other.run (blockSize);
    const auto distinct = other.saveState();

    // The distinct state's text: "<length>.<JUCE's base64>", with its length replaced or its chunk padded.
    const auto distinctText = juce::String::fromUTF8 (distinct.at (key).first.c_str());
    const auto length = distinctText.upToFirstOccurrenceOf (".", false, false);
    const auto encoded = distinctText.fromFirstOccurrenceOf (".", false, false);
    const auto withLength = [&] (const juce::String& text) { return text + "." + encoded; };
    const auto padded = [&] (std::size_t size)
    {
        juce::MemoryBlock chunk;
        chunk.fromBase64Encoding (distinctText);
        chunk.setSize (size, true);
        return chunk.toBase64Encoding();
    };

    struct Case
    {
        const char* name;
        juce::String text;
        bool loads;
    };

    const Case cases[] = {
        { "the saved text", distinctText, true },
        { "length -1", withLength ("-1"), false },
        { "length 3,000,000,000", withLength ("3000000000"), false },
        { "length one past what the text holds", withLength (juce::String (length.getIntValue() + 1)), false },
        { "characters past what the length needs", withLength (juce::String (length.getIntValue() - 1)), false },
        { "a character outside JUCE's alphabet", length + ".=" + encoded.substring (1), false },
        { "no length", "." + encoded, false },
        { "at the cap (8,388,608 bytes)", padded (8'388'608), true },
        { "one past the cap (8,388,609 bytes)", padded (8'388'609), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (instance.restoreState (fresh), LV2_STATE_SUCCESS);

        auto damaged = distinct;
        damaged[key].first = std::string (c.text.toRawUTF8()) + '\0';
        const auto status = instance.restoreState (damaged);
        EXPECT_EQ (status == LV2_STATE_SUCCESS, c.loads);

        const auto state = decodeState (instance.saveState());
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->toString(), decodeState (c.loads ? distinct : fresh)->toString());
    }

    // A quote after a tag name once hid every later level from the depth
    // count in front of JUCE's recursive parser. Restored on a small stack, as
    // hosts restore on threads of their own, the state is read no further and kept.
    {
        SCOPED_TRACE ("a quote after a tag name, then 4,090 levels");
        ASSERT_EQ (instance.restoreState (fresh), LV2_STATE_SUCCESS);
        const auto chunk =
            klavortest::binaryXml ("<varnekPatch version=\"1.0\"><a'>"
                                   + juce::String::repeatedString ("<b>", 4090).toStdString() + "'></varnekPatch>");
        auto crafted = distinct;
        crafted[key].first = juce::MemoryBlock (chunk.data(), chunk.size()).toBase64Encoding().toStdString() + '\0';
        SmallStackThread thread;
        auto status = LV2_STATE_SUCCESS;
        thread.run ([&] { status = instance.restoreState (crafted); });
        EXPECT_NE (status, LV2_STATE_SUCCESS);
        const auto state = decodeState (instance.saveState());
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->toString(), decodeState (fresh)->toString());
    }
}

// JUCE's client reports every state and program it hands on as loaded; what
// the processor refuses is reported to the host as a failed restore, and the
// state stays.
TEST_F (Lv2Host, RefusedStatesAndProgramsAreReported)
{
    const auto stateKey = std::string (KLAVOR_LV2_URI) + ":StateString";
    const auto programKey = std::string (KLAVOR_LV2_URI) + ":Program";
    ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
    const auto fresh = instance.saveState();

    const auto withText = [&] (const std::string& xml)
    {
        const auto chunk = klavortest::binaryXml (xml);
        auto saved = fresh;
        saved[stateKey].first = juce::MemoryBlock (chunk.data(), chunk.size()).toBase64Encoding().toStdString() + '\0';
        return saved;
    };
    const auto program = [&] (std::int32_t number)
    {
        std::map<std::string, std::pair<std::string, std::string>> saved;
        saved[programKey] = { std::string (reinterpret_cast<const char*> (&number), sizeof (number)), LV2_ATOM__Int };
        return saved;
    };

    struct Case
    {
        const char* name;
        std::map<std::string, std::pair<std::string, std::string>> saved;
        bool loads;
    };

    const Case cases[] = {
        { "a saved state", fresh, true },
        { "XML cut short", withText ("<varnekPatch version=\"1.0\"><Properties>"), false },
        { "another document", withText ("<otherPatch version=\"1.0\"/>"), false },
        { "program 3", program (2), true },
        { "program -1", program (-1), false },
        { "program 13 of 12", program (12), false },
        { "program 2^31 - 1", program (std::numeric_limits<std::int32_t>::max()), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (instance.restoreState (fresh), LV2_STATE_SUCCESS);
        EXPECT_EQ (instance.restoreState (c.saved) == LV2_STATE_SUCCESS, c.loads);

        if (!c.loads)
        {
            EXPECT_EQ (decodeState (instance.saveState())->toString(), decodeState (fresh)->toString());
        }
    }
}

// A save whose state the host cannot store fails, though JUCE's client
// reports success; one that keeps the state but not the ports' values (a
// type the host does not keep) is still a save.
TEST_F (Lv2Host, ASaveTheHostCannotStoreFails)
{
    ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
    const auto prefix = std::string (KLAVOR_LV2_URI);

    std::map<std::string, std::pair<std::string, std::string>> saved;
    EXPECT_EQ (instance.saveState (saved), LV2_STATE_SUCCESS);
    EXPECT_EQ (saved.size(), 2u);

    saved.clear();
    EXPECT_NE (instance.saveState (saved, prefix + ":StateString"), LV2_STATE_SUCCESS);

    saved.clear();
    EXPECT_EQ (instance.saveState (saved, prefix + ":HostPortValues"), LV2_STATE_SUCCESS);
    EXPECT_EQ (saved.count (prefix + ":StateString"), 1u);
}

// A preset path of any name a folder can hold is saved in a state that a
// host restores whole, the path kept to the byte.
TEST_F (Lv2Host, StatesWithPathsOfAnyNameReloadWhole)
{
    const auto key = std::string (KLAVOR_LV2_URI) + ":StateString";
    ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
    auto saved = instance.saveState();
    const auto written = decodeState (saved);
    ASSERT_NE (written, nullptr);
    auto* channel = written->getChildByName ("Properties")->getFirstChildElement()->getChildElement (1);
    ASSERT_NE (channel, nullptr);

    for (const auto& c : klavortest::fileNameCases())
    {
        SCOPED_TRACE (c.description);
        // The state as the product writes it with the path the browser stores.
        channel->setAttribute ("presetPath", "/presets/" + fileNameFromBytes (c.bytes) + ".vdrnp");
        const auto chunk = klavortest::binaryXml (written->toString().toStdString());
        saved[key].first = juce::MemoryBlock (chunk.data(), chunk.size()).toBase64Encoding().toStdString() + '\0';

        ASSERT_EQ (instance.restoreState (saved), LV2_STATE_SUCCESS);
        const auto state = decodeState (instance.saveState());
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->toString(), written->toString());
        const auto* read = state->getChildByName ("Properties")->getFirstChildElement()->getChildElement (1);
        ASSERT_NE (read, nullptr);
        EXPECT_EQ (bytesOfFileName (read->getStringAttribute ("presetPath")), "/presets/" + c.bytes + ".vdrnp");
    }
}

// Hosts list plug-ins by their class.
TEST_F (Lv2Host, ClassedAsDistortionPlugin)
{
    const auto types = world_.objects (world_.pluginUri(), "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    EXPECT_NE (std::find (types.begin(), types.end(), LV2_CORE__DistortionPlugin), types.end());
    EXPECT_NE (std::find (types.begin(), types.end(), LV2_CORE__Plugin), types.end());
}

// An offline render as a host makes it: the instance has played in real time
// for a while (a different while each time), the host deactivates and
// activates it, switches to free-wheeling and renders as fast as it can. The
// renders are the same to the bit.
TEST_F (Lv2Host, OfflineRendersRepeatWhateverCameBefore)
{
    constexpr int renderBlocks = 60;

    const auto render = [&] (int playedBlocks, bool playedSignal)
    {
        ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
        setControls (instance, { { "KDRV_000400", 0.8f }, { "KDRV_000500", 0.3f } });
        instance.run (blockSize);

        for (int block = 0; block < playedBlocks; ++block)
        {
            for (int c = 0; c < instance.numAudioInputs(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    instance.audioInput (c)[i] = playedSignal ? testSample (block * blockSize + i, c) : 0.0f;
            instance.run (blockSize);
        }

        instance.reactivate();
        instance.setFreeWheeling (true);
        std::vector<float> output;

        // Automation of the knobs, levels and dry/wet during the render.
        const std::map<int, std::vector<std::pair<std::string, float>>> automation = {
            { 10, { { "KDRV_000400", 0.3f }, { "KDRV_000010", 0.7f } } },
            { 25, { { "KDRV_000700", 0.7f }, { "KDRV_000300", 0.2f } } },
            { 40, { { "KDRV_000800", 0.6f }, { "KDRV_000600", 0.9f } } },
        };

        for (int block = 0; block < renderBlocks; ++block)
        {
            for (int c = 0; c < instance.numAudioInputs(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    instance.audioInput (c)[i] = testSample (block * blockSize + i, c);
            if (const auto changes = automation.find (block); changes != automation.end())
                setControls (instance, changes->second);
            instance.run (blockSize);
            for (int c = 0; c < instance.numAudioOutputs(); ++c)
                output.insert (output.end(), instance.audioOutput (c), instance.audioOutput (c) + blockSize);
        }

        return output;
    };

    const auto first = render (3, true);
    float largest = 0.0f;
    for (const float sample : first)
        largest = std::max (largest, std::abs (sample));
    EXPECT_GT (largest, 0.05f);

    struct Before
    {
        int blocks;
        bool signal;
    };

    for (const auto& before : { Before{ 3, true }, Before{ 40, true }, Before{ 200, false }, Before{ 0, false } })
    {
        SCOPED_TRACE (std::to_string (before.blocks) + (before.signal ? " blocks of signal" : " blocks of silence"));
        const auto again = render (before.blocks, before.signal);
        ASSERT_EQ (again.size(), first.size());
        size_t differing = 0;
        for (size_t i = 0; i < first.size(); ++i)
            differing += again[i] != first[i] ? 1 : 0;
        EXPECT_EQ (differing, 0u);
    }
}

namespace
{
// The plug-in's UI as an LV2 host embeds it: the UI descriptor from the
// bundle's binary, the running instance through instance-access, an X11
// window of the host's as the parent, a write function that records what the
// UI writes to which port, and idle calls as the host's UI loop makes them.
class UiHost
{
public:
    explicit UiHost (::Lv2Host::World& world, ::Lv2Host::Instance& instance)
        : display_ (XOpenDisplay (nullptr))
    {
        if (display_ == nullptr)
            throw std::runtime_error ("no X display");
        parent_ = XCreateSimpleWindow (display_, DefaultRootWindow (display_), 0, 0, 700, 600, 0, 0, 0);
        XMapWindow (display_, parent_);
        XFlush (display_);

        const auto* uis = lilv_plugin_get_uis (world.plugin());
        const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
        char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
        library_ = dlopen (binary, RTLD_NOW | RTLD_LOCAL);
        lilv_free (binary);
        if (library_ == nullptr)
            throw std::runtime_error ("the UI binary did not load");
        const auto entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library_, "lv2ui_descriptor"));
        descriptor_ = entry != nullptr ? entry (0) : nullptr;
        if (descriptor_ == nullptr)
            throw std::runtime_error ("the binary has no UI descriptor");

        featureList_ = { { LV2_URID__map, &instance.urids().mapFeature },
                         { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance.get()) },
                         { LV2_UI__parent, reinterpret_cast<void*> (parent_) },
                         { LV2_UI__idleInterface, nullptr } };
        for (auto& feature : featureList_)
            features_.push_back (&feature);
        features_.push_back (nullptr);

        const std::string bundle = lilv_node_as_uri (lilv_ui_get_bundle_uri (ui));
        handle_ = descriptor_->instantiate (
            descriptor_, lilv_node_as_uri (world.pluginUri()), bundle.c_str(),
            [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* data)
            {
                if (protocol == 0 && size == sizeof (float))
                    static_cast<UiHost*> (controller)->writes_.emplace_back (port, *static_cast<const float*> (data));
            },
            this, &widget_, features_.data());
        if (handle_ == nullptr)
            throw std::runtime_error ("the UI did not instantiate");
    }

    ~UiHost()
    {
        if (handle_ != nullptr)
            descriptor_->cleanup (handle_);
        XDestroyWindow (display_, parent_);
        XCloseDisplay (display_);
    }

    UiHost (const UiHost&) = delete;
    UiHost& operator= (const UiHost&) = delete;

    // The size hints of the UI's window, which an embedding host reads for
    // the range of sizes it lets the user give it.
    XSizeHints sizeHints() const
    {
        XSizeHints hints{};
        long supplied = 0;
        XSync (display_, False);
        XGetWMNormalHints (display_, (Window) reinterpret_cast<uintptr_t> (widget_), &hints, &supplied);
        return hints;
    }

    // The host resizes the UI's window through the UI's resize interface.
    void resize (int width, int height)
    {
        const auto* resize = static_cast<const LV2UI_Resize*> (descriptor_->extension_data (LV2_UI__resize));
        resize->ui_resize (handle_, width, height);
    }

    // A few of the host's idle calls; returns the port writes they made.
    std::vector<std::pair<uint32_t, float>> idle()
    {
        const auto* idle =
            static_cast<const LV2UI_Idle_Interface*> (descriptor_->extension_data (LV2_UI__idleInterface));
        for (int i = 0; i < 5; ++i)
            idle->idle (handle_);
        return std::exchange (writes_, {});
    }

private:
    Display* display_;
    Window parent_{};
    void* library_ = nullptr;
    const LV2UI_Descriptor* descriptor_ = nullptr;
    std::vector<LV2_Feature> featureList_;
    std::vector<const LV2_Feature*> features_;
    LV2UI_Widget widget_ = nullptr;
    LV2UI_Handle handle_ = nullptr;
    std::vector<std::pair<uint32_t, float>> writes_;
};

// A home of its own for the editor, which sets up the user's preset folder,
// and the window manager's atoms before JUCE in the plug-in looks them up.
class Lv2Ui : public Lv2Host
{
protected:
    void SetUp() override
    {
        // Held for the whole process: a bare server forgets its atoms when its
        // last client leaves, as it may between two tests once the plug-in's
        // JUCE has closed its display.
        static const klavortest::WindowManagerAtoms atoms;

        char folder[] = "/tmp/klavor-lv2-ui-XXXXXX";
        ASSERT_NE (mkdtemp (folder), nullptr);
        home_ = folder;
        if (const char* home = std::getenv ("HOME"))
            previousHome_ = home;
        setenv ("HOME", home_.c_str(), 1);
    }

    void TearDown() override
    {
        setenv ("HOME", previousHome_.c_str(), 1);
        std::filesystem::remove_all (home_);
    }

    // The plug-in's state with the given host port values.
    std::map<std::string, std::pair<std::string, std::string>>
        stateWith (const std::vector<std::pair<std::string, float>>& values)
    {
        ::Lv2Host::Instance other (world_, sampleRate, blockSize);
        setControls (other, values);
        other.run (blockSize);
        return other.saveState();
    }

    static juce::String stored (::Lv2Host::Instance& instance, const char* id)
    {
        const auto state = decodeState (instance.saveState());
        return state != nullptr ? storedText (*state, id) : juce::String ("(no state)");
    }

    std::string home_, previousHome_;
};
} // namespace

// What changed in the plug-in without the host (a state or program the
// plug-in loaded, a knob of its editor) reaches the host through the ports:
// the UI writes each such value, once, and nothing the host set itself.
TEST_F (Lv2Ui, WritesTheHostWhatItDoesNotKnow)
{
    ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
    const auto gainPort = instance.portIndex ("KDRV_000400");
    const auto oversamplingPort = instance.portIndex ("KDRV_000810");
    instance.control ("KDRV_000700") = 0.6f; // the host's own change
    instance.run (blockSize);

    UiHost ui (world_, instance);
    EXPECT_TRUE (ui.idle().empty());

    ASSERT_EQ (instance.restoreState (
                   stateWith ({ { "KDRV_000400", 0.3f }, { "KDRV_000700", 0.6f }, { "KDRV_000810", 3.0f } })),
               LV2_STATE_SUCCESS);
    const auto writes = ui.idle();
    ASSERT_EQ (writes.size(), 2u);
    EXPECT_EQ (writes[0].first, gainPort);
    EXPECT_FLOAT_EQ (writes[0].second, 0.3f);
    EXPECT_EQ (writes[1].first, oversamplingPort);
    EXPECT_FLOAT_EQ (writes[1].second, 3.0f);

    // The host takes the values into its ports: nothing more to write, nothing changes.
    instance.control ("KDRV_000400") = 0.3f;
    instance.control ("KDRV_000810") = 3.0f;
    instance.run (blockSize);
    EXPECT_TRUE (ui.idle().empty());
    EXPECT_EQ (stored (instance, "KDRV_000400"), "0.30000");
    EXPECT_EQ (stored (instance, "KDRV_000810"), "3");
}

// The host hands a UI write back to the plug-in a cycle or more later, when
// the plug-in may have moved on: a stale value must not pull it back. And when
// the host drops a write (its automation plays), its port rules again after
// half a second of audio.
TEST_F (Lv2Ui, PortEchoesOfTheUiDoNotPullThePluginBack)
{
    ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
    instance.run (blockSize);
    UiHost ui (world_, instance);
    ui.idle();

    ASSERT_EQ (instance.restoreState (stateWith ({ { "KDRV_000400", 0.3f } })), LV2_STATE_SUCCESS);
    const auto first = ui.idle();
    ASSERT_EQ (instance.restoreState (stateWith ({ { "KDRV_000400", 0.4f } })), LV2_STATE_SUCCESS);
    const auto second = ui.idle();
    ASSERT_EQ (first.size(), 1u);
    ASSERT_EQ (second.size(), 1u);

    // The host's port follows the two writes, one block each.
    instance.control ("KDRV_000400") = first[0].second;
    instance.run (blockSize);
    EXPECT_EQ (stored (instance, "KDRV_000400"), "0.40000");
    instance.control ("KDRV_000400") = second[0].second;
    instance.run (blockSize);
    EXPECT_EQ (stored (instance, "KDRV_000400"), "0.40000");
    EXPECT_TRUE (ui.idle().empty());

    // A write the host never echoes: its automation moves the port instead.
    ASSERT_EQ (instance.restoreState (stateWith ({ { "KDRV_000400", 0.5f } })), LV2_STATE_SUCCESS);
    ASSERT_EQ (ui.idle().size(), 1u);
    instance.control ("KDRV_000400") = 0.9f;
    const int halfSecond = (int) (sampleRate / 2) / blockSize;
    for (int block = 0; block < halfSecond - 1; ++block)
        instance.run (blockSize);
    EXPECT_EQ (stored (instance, "KDRV_000400"), "0.50000");
    for (int block = 0; block < 3; ++block)
        instance.run (blockSize);
    EXPECT_EQ (stored (instance, "KDRV_000400"), "0.90000");
}

// Hosts that embed the UI through suil (jalv, Ardour) let the user make the
// window as small and as large as its size hints say, and no smaller than the
// window's size when it has none: the editor then never shrank. The hints
// carry the editor's limits, also after the window changed size.
TEST_F (Lv2Ui, WindowTellsTheHostTheEditorsSizeLimits)
{
    ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
    UiHost ui (world_, instance);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ui.idle();
        const auto hints = ui.sizeHints();
        ASSERT_EQ (hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
        EXPECT_EQ (hints.min_width, 460);
        EXPECT_EQ (hints.min_height, 375);
        EXPECT_EQ (hints.max_width, 1300);
        EXPECT_EQ (hints.max_height, 1060);

        // The host gives the window a new size, as suil does.
        ui.resize (919, 750);
    }
}

// A size the host gives the window holds the editor whole: the largest size
// at the editor's ratio inside it, within the editor's limits (JUCE's own rule
// made the editor wider than a narrow window, which showed it cut).
TEST_F (Lv2Ui, EditorFitsInsideTheSizeTheHostGives)
{
    struct Case
    {
        int width, height, editorWidth, editorHeight;
    };

    const Case cases[] = {
        { 560, 486, 560, 457 },    // narrower than the ratio: the height gives way
        { 1000, 600, 736, 600 },   // wider: the width gives way
        { 300, 200, 460, 375 },    // below the smallest size
        { 2000, 2000, 1300, 1060 } // beyond the largest
    };

    ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
    UiHost ui (world_, instance);
    ui.idle();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
        ui.resize (c.width, c.height);
        ui.idle();
        // The hints' base size is the editor's size.
        const auto hints = ui.sizeHints();
        ASSERT_NE (hints.flags & PBaseSize, 0);
        EXPECT_EQ (hints.base_width, c.editorWidth);
        EXPECT_EQ (hints.base_height, c.editorHeight);
    }
}
