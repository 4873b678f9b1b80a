#include "gui/standalone/StandaloneSettings.h"
#include "gui/presets/PresetFiles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SmallStackThread.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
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
juce::String stateOfSize (std::size_t size, char fill = 0)
{
    juce::MemoryBlock state (size, false);
    state.fillWith ((juce::uint8) fill);
    return state.toBase64Encoding();
}

// An audio set-up of exactly `size` bytes as JUCE writes it.
juce::String setupOfSize (int size)
{
    const juce::String start = "<DEVICESETUP a=\"", end = "\"/>";
    return start + juce::String::repeatedString ("x", size - start.length() - end.length()) + end;
}

juce::String audioSetup (const juce::String& outputName)
{
    juce::XmlElement device ("DEVICESETUP");
    device.setAttribute ("deviceType", "ALSA");
    device.setAttribute ("audioOutputDeviceName", outputName);
    device.setAttribute ("audioDeviceRate", 48000.0);
    return device.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// Every name in the folder, hidden ones too: a temporary file left behind would be one.
juce::StringArray namesOfFilesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString()))
        names.add (juce::String (entry.path().filename().string()));

    names.sort (false);
    return names;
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

    std::unique_ptr<StandaloneSettingsFile> open()
    {
        std::unique_ptr<StandaloneSettingsFile> settings;
        SmallStackThread thread;
        thread.run ([&] { settings = openStandaloneSettings (settingsFile()); });
        return settings;
    }

    // The values JUCE's own PropertiesFile reads from the file.
    juce::StringPairArray readByJuce() const
    {
        auto options = options_;
        options.doNotSave = true;
        return juce::PropertiesFile (options).getAllProperties();
    }

    juce::ScopedJuceInitialiser_GUI juce_;
    juce::TemporaryFile folder_;
    juce::PropertiesFile::Options options_;
};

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
        // JUCE's parser takes time quadratic in its entities as the app starts.
        { "audio set-up of 65,537 bytes",
          [] (const juce::File& f) { f.replaceWithText (withValue ("audioSetup", setupOfSize (65537))); } },
        // JUCE's parser (older versions run it on every value as they save)
        // loops for ever on it.
        { "a value with a processing instruction that is no XML",
          [] (const juce::File& f) { f.replaceWithText (withValue ("x", "<a><?p?>t")); } },
        { "a root that is not JUCE's settings", [] (const juce::File& f) { f.replaceWithText ("<a/>"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.write (settingsFile());
        const auto size = settingsFile().getSize();

        auto settings = open();
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getOpening(), StandaloneSettingsFile::Opening::setAside);
        EXPECT_TRUE (settings->getAllProperties().size() == 0);
        EXPECT_FALSE (settingsFile().exists());
        ASSERT_TRUE (asideFile().exists());
        EXPECT_EQ (asideFile().getSize(), size);

        // The app writes its defaults back in place; the refused file stays aside.
        settings->setValue ("x", 1);
        ASSERT_TRUE (settings->saveIfNeeded());
        EXPECT_TRUE (settingsFile().existsAsFile());
        settings.reset();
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

    // An audio set-up at the size limit.
    ASSERT_TRUE (settingsFile().replaceWithText (withValue ("audioSetup", setupOfSize (65536))));
    settings = open();
    EXPECT_EQ (settings->getValue ("audioSetup").length(), 65536);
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
    EXPECT_EQ (settings->getOpening(), StandaloneSettingsFile::Opening::read);
}

// Text the guard reads but JUCE's parser does not: it loops for ever on a
// processing instruction followed by text inside an element. The app keeps
// the values, and what it saves is JUCE's own writing of them.
TEST_F (StandaloneSettings, FilesJuceCannotParseAreReadAsTheGuardReadThem)
{
    const juce::String text = "<PROPERTIES><?note x?>text<VALUE name=\"x\" val=\"1\"/><!-- a note --></PROPERTIES>";
    ASSERT_TRUE (settingsFile().replaceWithText (text));
    const auto stamp = Varnek::fileStampOf (settingsFile());
    auto settings = open();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getIntValue ("x"), 1);
    EXPECT_FALSE (asideFile().exists());
    settings.reset();

    // Nothing changed, nothing written.
    EXPECT_EQ (settingsFile().loadFileAsString(), text);
    EXPECT_TRUE (Varnek::fileStampOf (settingsFile()) == stamp);

    settings = open();
    settings->setValue ("y", 2);
    ASSERT_TRUE (settings->save());
    const auto saved = juce::parseXML (settingsFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getChildByName ("VALUE")->getStringAttribute ("val"), "1");
    settings.reset();

    // The same inside a value, which older versions parse again whenever they save.
    ASSERT_TRUE (settingsFile().replaceWithText (withValue ("x", "<a><?p?>t</a>")));
    settings = open();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getValue ("x"), "<a>t</a>");
    settings->setValue ("y", 1);
    EXPECT_TRUE (settings->saveIfNeeded());
    settings.reset();
    EXPECT_EQ (readByJuce()["x"], "<a>t</a>");
}

// A file JUCE wrote, or the app itself, is left as it is when the app starts,
// to the inode: a rewrite within one tick of the clock keeps the text and the
// modification time.
TEST_F (StandaloneSettings, AFileTheAppWroteIsNotWrittenAtStart)
{
    {
        juce::PropertiesFile written (options_);
        written.setValue ("y", 2);
        written.setValue ("audioSetup", audioSetup ("out"));
        ASSERT_TRUE (written.save());
    }

    for (const bool byTheApp : { false, true })
    {
        SCOPED_TRACE (byTheApp ? "written by the app" : "written by JUCE");

        if (byTheApp)
        {
            auto settings = open();
            settings->setValue ("z", 3);
            ASSERT_TRUE (settings->save());
        }

        const auto text = settingsFile().loadFileAsString();
        const auto stamp = Varnek::fileStampOf (settingsFile());
        auto settings = open();
        EXPECT_EQ (settings->getIntValue ("y"), 2);
        EXPECT_NE (settings->getXmlValue ("audioSetup"), nullptr);
        settings->setValue ("y", 2);
        settings.reset();

        EXPECT_TRUE (Varnek::fileStampOf (settingsFile()) == stamp);
        EXPECT_EQ (settingsFile().loadFileAsString(), text);
    }
}

// What JUCE's PropertiesFile writes is read as JUCE reads it, never set aside,
// and what the app saves of it JUCE reads again the same: control characters
// and bytes that are not UTF-8 (written as references XML forbids), "<?" in a
// path, names beyond ASCII that JUCE's parser refuses in markup.
TEST_F (StandaloneSettings, WhatJuceWritesIsReadAndSavedAsJuceReadsIt)
{
    struct Case
    {
        const char* name;
        juce::String key, value;
    };

    const Case cases[] = {
        { "a state file with <? in its path", "lastStateFile", "/a <?b.state" },
        { "a state file with U+0001", "lastStateFile",
          "/a\x01"
          "b.state" },
        { "a state file with a Latin-1 byte", "lastStateFile", juce::CharPointer_UTF8 ("/caf\xe9.state") },
        { "a Latin-1 byte at the end", "lastStateFile", juce::CharPointer_UTF8 ("/x\xff") },
        { "a key with U+0001",
          "a\x01"
          "b",
          "1" },
        { "a key beyond ASCII", juce::CharPointer_UTF8 ("\xc3\xa9"), "1" },
        { "a device with U+0001 and a Latin-1 byte", "audioSetup",
          audioSetup (juce::CharPointer_UTF8 ("a\x01"
                                              "b\xe9")) },
        { "an audio set-up with an attribute named \xc3\xa9", "audioSetup",
          juce::CharPointer_UTF8 ("<DEVICESETUP \xc3\xa9=\"1\" deviceType=\"ALSA\"/>") },
        { "a value with an element named \xc3\xa9", "x", juce::CharPointer_UTF8 ("<\xc3\xa9 a=\"1\"/>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settingsFile().deleteFile();
        {
            juce::PropertiesFile written (options_);
            written.setValue (c.key, c.value);
            written.setValue ("shouldMuteInput", false);
            ASSERT_TRUE (written.save());
        }

        const auto expected = readByJuce();
        ASSERT_EQ (expected.size(), 2);

        auto settings = open();
        ASSERT_EQ (settings->getOpening(), StandaloneSettingsFile::Opening::read);
        EXPECT_TRUE (settings->getAllProperties() == expected);
        settings->setValue ("z", 1);
        ASSERT_TRUE (settings->save());
        settings.reset();

        EXPECT_FALSE (asideFile().exists());
        auto again = readByJuce();
        ASSERT_EQ (again.size(), 3);
        again.remove ("z");
        EXPECT_TRUE (again == expected);

        settings = open();
        ASSERT_EQ (settings->getOpening(), StandaloneSettingsFile::Opening::read);
        EXPECT_TRUE (settings->getValue (c.key) == expected[c.key]);
    }

    // Attributes a VALUE does not have in JUCE's form are not kept: JUCE's
    // parser refused the file over this one, and JUCE's save drops them too.
    ASSERT_TRUE (settingsFile().replaceWithText (
        juce::CharPointer_UTF8 ("<PROPERTIES><VALUE name=\"x\" val=\"1\" \xc3\xa9=\"1\"/></PROPERTIES>")));
    auto settings = open();
    ASSERT_EQ (settings->getOpening(), StandaloneSettingsFile::Opening::read);
    EXPECT_EQ (settings->getValue ("x"), "1");
    settings->setValue ("y", 2);
    ASSERT_TRUE (settings->save());
    settings.reset();
    const auto saved = readByJuce();
    EXPECT_EQ (saved["x"], "1");
    EXPECT_EQ (saved["y"], "2");
}

//==============================================================================
// A settings file of about 24 KB, as JUCE writes it or with LF line ends (a
// form it does not write byte for byte), opened and saved again while the
// file size is limited, as on a disk that fills up: the app starts with the
// file's values whatever the limit, and its save either replaces the file
// whole or leaves it as it was.
class StandaloneSettingsShortWrites : public StandaloneSettings
{
protected:
    static constexpr int opened = 1, valuesRead = 2, untouchedAtStart = 4, saved = 8;

    // Runs the app's start and save in a child whose writes stop at `limit`
    // bytes; gives the flags above.
    int startAndSave (rlim_t limit, const juce::String& newState)
    {
        const auto file = settingsFile();
        const auto state = state_;

        return klavortest::runInChild ({ limit, std::nullopt },
                                       [&]
                                       {
                                           const auto stamp = Varnek::fileStampOf (file);
                                           StandaloneSettingsFile settings (file, 0);
                                           int result = 0;

                                           if (settings.getOpening() == StandaloneSettingsFile::Opening::read)
                                               result |= opened;

                                           if (settings.getValue (pluginStateKey) == state
                                               && settings.getBoolValue ("shouldMuteInput", true) == false)
                                               result |= valuesRead;

                                           if (Varnek::fileStampOf (file) == stamp)
                                               result |= untouchedAtStart;

                                           settings.setValue (pluginStateKey, newState);

                                           if (settings.save())
                                               result |= saved;

                                           // The save at quit tries again.
                                           return result;
                                       });
    }

    const juce::String state_ = stateOfSize (17'000, 1);
};

TEST_F (StandaloneSettingsShortWrites, TheFileOrItsValuesSurvive)
{
    {
        juce::PropertiesFile written (options_);
        written.setValue (pluginStateKey, state_);
        written.setValue (audioSetupKey, audioSetup ("Built-in Audio Analog Stereo"));
        written.setValue ("shouldMuteInput", false);
        written.setValue ("lastStateFile", "/home/user/Sunday gig.state");
        ASSERT_TRUE (written.save());
    }

    const auto juceText = settingsFile().loadFileAsString();
    ASSERT_GT (juceText.length(), 23'000);
    ASSERT_LT (juceText.length(), 25'000);
    const auto newState = stateOfSize (17'000, 2);

    for (const auto& text : { juceText, juceText.replace ("\r\n", "\n") })
    {
        const auto size = (rlim_t) text.getNumBytesAsUTF8();

        for (const rlim_t limit : { (rlim_t) 0, (rlim_t) 1, (rlim_t) 4096, (rlim_t) 16384, (rlim_t) 20480, size - 16384,
                                    size - 1, size + 4096 })
        {
            SCOPED_TRACE ((text == juceText ? "CRLF, limit " : "LF, limit ") + juce::String ((juce::int64) limit));
            ASSERT_TRUE (settingsFile().replaceWithText (text, false, false, nullptr));
            const auto before = Varnek::fileStampOf (settingsFile());
            const int result = startAndSave (limit, newState);

            ASSERT_GE (result, 0);
            EXPECT_EQ (result & (opened | valuesRead | untouchedAtStart), opened | valuesRead | untouchedAtStart);

            // Every save is as long as JUCE's own text, give or take its line ends.
            const bool fits = limit > size + 100;
            EXPECT_EQ ((result & saved) != 0, fits);

            if (fits)
            {
                EXPECT_EQ (readByJuce()[pluginStateKey], newState);
            }
            else
            {
                EXPECT_TRUE (Varnek::fileStampOf (settingsFile()) == before);
                EXPECT_TRUE (settingsFile().loadFileAsString() == text);
            }

            // Nothing left beside it: no temporary file, nothing set aside.
            EXPECT_EQ (namesOfFilesIn (folder_.getFile()).joinIntoString ("|"), settingsFile().getFileName());
        }
    }
}

// A folder the app may not write in (a read-only ~/.config): a readable file
// is used as it is and kept, however often the app saves; a refused one stays
// where it is (it cannot be set aside) and is never written over. No other
// folder is made for the settings.
TEST_F (StandaloneSettings, AReadOnlyFolderKeepsTheFileAndItsValues)
{
    for (const bool refused : { false, true })
    {
        SCOPED_TRACE (refused ? "refused" : "readable");
        const auto text = refused ? nested (40) : withValue ("shouldMuteInput", "0");
        ASSERT_TRUE (settingsFile().replaceWithText (text));
        const auto file = settingsFile();
        const auto folder = folder_.getFile().getFullPathName().toStdString();

        const int result = klavortest::runInChild ({ std::nullopt, folder_.getFile() },
                                                   [&]
                                                   {
                                                       if (::chmod (folder.c_str(), 0555) != 0)
                                                           return 50;

                                                       int flags = 0;
                                                       StandaloneSettingsFile settings (file, 0);
                                                       const auto expected =
                                                           refused ? StandaloneSettingsFile::Opening::refusedInPlace
                                                                   : StandaloneSettingsFile::Opening::read;

                                                       if (settings.getOpening() == expected)
                                                           flags |= 1;

                                                       if (settings.getBoolValue ("shouldMuteInput", true) == refused)
                                                           flags |= 2;

                                                       settings.setValue ("shouldMuteInput", true);

                                                       if (!settings.save())
                                                           flags |= 4;

                                                       return flags;
                                                   });

        ::chmod (folder.c_str(), 0755);
        EXPECT_EQ (result, 1 | 2 | 4);
        EXPECT_EQ (settingsFile().loadFileAsString(), text);
        EXPECT_EQ (namesOfFilesIn (folder_.getFile()).joinIntoString ("|"), settingsFile().getFileName());
    }
}
} // namespace

// A save that fails is told once, when it follows one that did not (the app
// shows it to the user); the values stay and are saved again once they can be.
TEST_F (StandaloneSettings, AFailedSaveIsToldOncePerFailure)
{
    const auto folder = folder_.getFile().getChildFile ("config");
    const auto file = folder.getChildFile ("Klavor Drovia.settings");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithText (withValue ("shouldMuteInput", "0")));
    auto settings = openStandaloneSettings (file);
    ASSERT_EQ (settings->getOpening(), StandaloneSettingsFile::Opening::read);
    juce::StringArray told;
    settings->onSaveFailed = [&told] (const juce::String& reason) { told.add (reason); };

    // A file where the folder was: the settings cannot be written, even by root.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    settings->setValue ("shouldMuteInput", true);
    EXPECT_FALSE (settings->save());
    settings->setValue ("lastStateFile", "/a.state");
    EXPECT_FALSE (settings->save());
    EXPECT_EQ (told.size(), 1);
    EXPECT_TRUE (settings->needsToBeSaved());

    ASSERT_TRUE (folder.deleteFile());
    EXPECT_TRUE (settings->save());
    EXPECT_EQ (told.size(), 1);
    EXPECT_FALSE (settings->needsToBeSaved());
    EXPECT_TRUE (file.loadFileAsString().contains ("/a.state"));

    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    settings->setValue ("x", 1);
    EXPECT_FALSE (settings->save());
    EXPECT_EQ (told.size(), 2);
    ASSERT_TRUE (folder.deleteFile());
}
