// The Standalone app: JUCE's own window and plug-in holder, with the
// product's audio settings in place of JUCE's stock device selector. Built
// into the Standalone target only, which then leaves out JUCE's own app.

#include "gui/presets/Alerts.h"
#include "gui/standalone/StandaloneAudioSettings.h"
#include "gui/standalone/StandaloneSettings.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
enum MenuItem
{
    audioSettingsItem = 1,
    saveStateItem,
    loadStateItem,
    resetItem
};

class KlavorStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void showAudioSettings()
    {
        auto& holder = *pluginHolder;
        auto& processor = *holder.processor;
        int maxInputs = 0;
        int maxOutputs = 0;

        if (!holder.channelConfiguration.isEmpty())
        {
            const auto& configuration = holder.channelConfiguration.getReference (0);
            maxInputs = juce::jmax (0, static_cast<int> (configuration.numIns));
            maxOutputs = juce::jmax (0, static_cast<int> (configuration.numOuts));
        }

        if (auto* bus = processor.getBus (true, 0))
            maxInputs = juce::jmax (0, bus->getDefaultLayout().size());

        if (auto* bus = processor.getBus (false, 0))
            maxOutputs = juce::jmax (0, bus->getDefaultLayout().size());

        Varnek::launchStandaloneAudioSettings (
            holder.deviceManager, maxInputs, maxOutputs, processor.producesMidi(),
            holder.getProcessorHasPotentialFeedbackLoop() ? &holder.getMuteInputValue() : nullptr);
    }

    // Closing the window quits as the system's request does, so that a
    // settings file that cannot be saved is told before the app is gone
    // (JUCE's window quits at once).
    void closeButtonPressed() override
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }

private:
    // The options button's menu: JUCE's items, the first one opening the product's settings.
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu menu;
        menu.addItem (audioSettingsItem, TRANS ("Audio/MIDI Settings..."));
        menu.addSeparator();
        menu.addItem (saveStateItem, TRANS ("Save current state..."));
        menu.addItem (loadStateItem, TRANS ("Load a saved state..."));
        menu.addSeparator();
        menu.addItem (resetItem, TRANS ("Reset to default state"));

        menu.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (menuChosen, this));
    }

    static void menuChosen (int result, KlavorStandaloneWindow* window)
    {
        if (window == nullptr || result == 0)
            return;

        if (result == audioSettingsItem)
            window->showAudioSettings();
        else
            window->handleMenuResult (result);
    }
};

class KlavorStandaloneApp : public juce::JUCEApplication
{
public:
    // Where JUCE's PropertiesFile kept them: ~/.config/Klavor Drovia.settings.
    KlavorStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        settingsFile_ = options.getDefaultFile();
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        settings_ = openStandaloneSettings (settingsFile_);
        settings_->onSaveFailed = [this] (const juce::String& reason) { tellSettingsNotSaved (reason); };
        juce::Array<juce::StandalonePluginHolder::PluginInOuts> channels;
#ifdef JucePlugin_PreferredChannelConfigurations
        const juce::StandalonePluginHolder::PluginInOuts preferred[] = { JucePlugin_PreferredChannelConfigurations };
        channels.addArray (preferred, static_cast<int> (std::size (preferred)));
#endif

        window_ = std::make_unique<KlavorStandaloneWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings_.get(), false, juce::String(), nullptr, channels);
        window_->setVisible (true);
    }

    void shutdown() override
    {
        window_ = nullptr;

        if (settings_ != nullptr)
            settings_->saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window_ != nullptr)
            window_->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        }
        else
        {
            // Saved now, while a failure can still be told: the app quits
            // once the user has read it.
            quitRequested_ = true;

            if (settings_ == nullptr || settings_->saveIfNeeded() || !telling_)
                quit();
        }
    }

private:
    // A full disk or a folder that may not be written: the file stays as it
    // was, the values stay in use and are saved again after the next change.
    void tellSettingsNotSaved (const juce::String& reason)
    {
        telling_ = true;
        showOkAlert (
            getApplicationName(),
            "The settings could not be saved to:\n" + settingsFile_.getFullPathName() + "\n\n" + reason, window_.get(),
            [this] (int)
            {
                telling_ = false;

                if (quitRequested_)
                    quit();
            },
            juce::MessageBoxIconType::WarningIcon);
    }

    juce::File settingsFile_;
    std::unique_ptr<StandaloneSettingsFile> settings_;
    std::unique_ptr<KlavorStandaloneWindow> window_;
    bool telling_ = false, quitRequested_ = false;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (KlavorStandaloneApp)
