#include "gui/standalone/StandaloneSettings.h"
#include "tests/support/SmallStackThread.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

// The standalone app's settings file, damaged or crafted, opened as the app
// opens it when it starts; on a small stack, so that a parser recursing per
// nesting level fails here as it does on any thread with less room.
namespace
{
juce::String nested (int depth)
{
    return "<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", depth) + "</PROPERTIES>";
}

// A settings file holding one value, as JUCE's PropertiesFile writes a value that is no XML.
juce::String withValue (const juce::String& name, const juce::String& value)
{
    juce::XmlElement settings ("PROPERTIES");
    auto* element = settings.createNewChildElement ("VALUE");
    element->setAttribute ("name", name);
    element->setAttribute ("val", value);
    return settings.toString();
}

// The plug-in's state as JUCE's holder keeps it: JUCE's base64 of a block.
juce::String stateOfSize (std::size_t size)
{
    juce::MemoryBlock state (size, true);
    return state.toBase64Encoding();
}

class StandaloneSettings : public ::testing::Test
{
protected:
    StandaloneSettings()
    {
        options_.applicationName = "Klavor Drovia";
        options_.filenameSuffix = ".settings";
        options_.folderName = folder_.getFile().getFullPathName();
        folder_.getFile().createDirectory();
    }

    juce::File settingsFile() const { return options_.getDefaultFile(); }
    juce::File asideFile() const { return juce::File (settingsFile().getFullPathName() + unreadableSettingsSuffix); }

    std::unique_ptr<juce::PropertiesFile> open()
    {
        std::unique_ptr<juce::PropertiesFile> settings;
        SmallStackThread thread;
        thread.run ([&] { settings = openStandaloneSettings (options_); });
        return settings;
    }

    juce::ScopedJuceInitialiser_GUI juce_;
    juce::TemporaryFile folder_;
    juce::PropertiesFile::Options options_;
};
} // namespace

TEST_F (StandaloneSettings, RefusedFilesAreSetAsideAndTheAppStartsWithDefaults)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> write;
    };

    const Case cases[] = {
        { "nested 50,000 levels deep", [] (const juce::File& f) { f.replaceWithText (nested (50000)); } },
        { "an entity bomb",
          [] (const juce::File& f)
          {
              f.replaceWithText ("<!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
                                 "<PROPERTIES><VALUE name=\"x\" val=\"&b;\"/></PROPERTIES>");
          } },
        { "not UTF-8", [] (const juce::File& f) { f.replaceWithData ("<PROPERTIES>\xff\xfe</PROPERTIES>", 27); } },
        { "above the size cap",
          [] (const juce::File& f)
          {
              juce::FileOutputStream out (f);
              out << "<PROPERTIES><VALUE name=\"x\" val=\"";
              for (int i = 0; i < 17; ++i)
                  out << juce::String::repeatedString ("a", 1024 * 1024);
              out << "\"/></PROPERTIES>";
          } },
        { "a FIFO", [] (const juce::File& f) { ASSERT_EQ (mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); } },
        // JUCE's holder decodes these two values as the app starts.
        { "plug-in state of length -1",
          [] (const juce::File& f) { f.replaceWithText (withValue ("filterState", "-1.ABCDEFGH")); } },
        { "plug-in state of length 3,000,000,000",
          [] (const juce::File& f) { f.replaceWithText (withValue ("filterState", "3000000000.ABCDEFGH")); } },
        { "plug-in state one past the cap (8,388,609 bytes)",
          [] (const juce::File& f) { f.replaceWithText (withValue ("filterState", stateOfSize (8'388'609))); } },
        { "plug-in state longer than its text",
          [] (const juce::File& f) { f.replaceWithText (withValue ("filterState", "7.ABCDEFGH")); } },
        { "audio set-up escaped 50,000 levels deep", [] (const juce::File& f)
          { f.replaceWithText (withValue ("audioSetup", juce::String::repeatedString ("<a>", 50000))); } },
        { "audio set-up that is no XML",
          [] (const juce::File& f) { f.replaceWithText (withValue ("audioSetup", "<a>")); } },
        // JUCE's parser loops for ever on it when the app saves its settings.
        { "a value with a processing instruction that is no XML",
          [] (const juce::File& f) { f.replaceWithText (withValue ("x", "<a><?p?>t")); } },
        { "a root that is not JUCE's settings", [] (const juce::File& f) { f.replaceWithText ("<a/>"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.write (settingsFile());
        const auto size = settingsFile().getSize();

        const auto settings = open();
        ASSERT_NE (settings, nullptr);
        EXPECT_TRUE (settings->getAllProperties().size() == 0);
        EXPECT_FALSE (settingsFile().exists());
        ASSERT_TRUE (asideFile().exists());
        EXPECT_EQ (asideFile().getSize(), size);

        // The app writes its defaults back in place; the refused file stays aside.
        settings->setValue ("x", 1);
        ASSERT_TRUE (settings->saveIfNeeded());
        EXPECT_TRUE (settingsFile().existsAsFile());
        ASSERT_TRUE (asideFile().deleteFile());
        ASSERT_TRUE (settingsFile().deleteFile());
    }
}

// Files the app wrote are read as before, a plug-in state at the cap too; a
// second refused file does not replace one set aside earlier.
TEST_F (StandaloneSettings, ReadableFilesAreKeptAndEarlierRefusedOnesStay)
{
    const auto state = stateOfSize (8'388'608);
    {
        juce::PropertiesFile written (options_);
        written.setValue ("filterState", state);
        auto device = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        device->setAttribute ("deviceType", "ALSA");
        written.setValue ("audioSetup", device.get());
        ASSERT_TRUE (written.save());
    }

    auto settings = open();
    ASSERT_NE (settings, nullptr);
    EXPECT_TRUE (settings->getValue ("filterState") == state);
    const auto setup = settings->getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "ALSA");
    EXPECT_FALSE (asideFile().exists());
    settings.reset();

    // JUCE's holder parses the audio set-up with JUCE's parser: it reads JUCE's
    // own writing of the tree the guard read, not the file's text.
    ASSERT_TRUE (settingsFile().replaceWithText (
        withValue ("audioSetup", "<DEVICESETUP  deviceType = 'ALSA' ><!-- a note --></DEVICESETUP>")));
    settings = open();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getValue ("audioSetup"), "<DEVICESETUP deviceType=\"ALSA\"/>");
    EXPECT_FALSE (asideFile().exists());
    settings.reset();

    ASSERT_TRUE (asideFile().replaceWithText ("an earlier one"));
    ASSERT_TRUE (settingsFile().replaceWithText (nested (40)));
    settings = open();
    EXPECT_EQ (asideFile().loadFileAsString(), "an earlier one");
    EXPECT_FALSE (settingsFile().exists());
    juce::StringArray setAside;
    for (const auto& file : folder_.getFile().findChildFiles (juce::File::findFiles, false, "*.unreadable"))
        setAside.add (file.loadFileAsString());
    setAside.sort (false);
    EXPECT_EQ (setAside.joinIntoString ("|"), nested (40) + "|an earlier one");

    // An empty file is no damage.
    settings.reset();
    ASSERT_TRUE (settingsFile().replaceWithText ({}));
    settings = open();
    EXPECT_TRUE (settingsFile().exists());
}

// Text the guard reads but JUCE's parser does not: it loops for ever on a
// processing instruction followed by text inside an element. The app reads
// JUCE's own writing of the tree the guard read, written back in place of the
// file, and keeps the values.
TEST_F (StandaloneSettings, FilesJuceCannotParseAreReadAsTheGuardReadThem)
{
    ASSERT_TRUE (settingsFile().replaceWithText (
        "<PROPERTIES><?note x?>text<VALUE name=\"x\" val=\"1\"/><!-- a note --></PROPERTIES>"));
    auto settings = open();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getIntValue ("x"), 1);
    EXPECT_FALSE (asideFile().exists());
    settings.reset();

    const auto rewritten = juce::parseXML (settingsFile());
    ASSERT_NE (rewritten, nullptr);
    EXPECT_EQ (rewritten->getChildByName ("VALUE")->getStringAttribute ("val"), "1");

    // The same inside a value, which JUCE parses again whenever the app saves.
    ASSERT_TRUE (settingsFile().replaceWithText (withValue ("x", "<a><?p?>t</a>")));
    settings = open();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getValue ("x"), "<a>t</a>");
    settings->setValue ("y", 1);
    EXPECT_TRUE (settings->saveIfNeeded());
    settings.reset();

    // A file JUCE wrote is left as it is.
    juce::PropertiesFile written (options_);
    written.setValue ("y", 2);
    ASSERT_TRUE (written.save());
    const auto before = settingsFile().loadFileAsString();
    const auto modified = settingsFile().getLastModificationTime();
    settings = open();
    EXPECT_EQ (settings->getIntValue ("y"), 2);
    EXPECT_EQ (settingsFile().loadFileAsString(), before);
    EXPECT_EQ (settingsFile().getLastModificationTime(), modified);
}
