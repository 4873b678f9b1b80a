// The LV2 entry points, built into the LV2 binary only. They hand out JUCE's
// plug-in and UI descriptors (JUCE's entry points are renamed by the build)
// wrapped in the project's own:
// - activate resets the instance, as LV2 requires: JUCE's wrapper does nothing
//   there, so offline renders started after a host's deactivate and activate
//   depended on what the instance had processed before;
// - the parameters are control input ports (Lv2ParameterPorts), which JUCE's
//   wrapper does not know: Ardour 7 and 8 show a parameter's value only as a
//   port's, never from the patch:Set messages JUCE sends for its properties.
// The host's handles are the wrappers' own; JUCE's are inside them, also for
// the UI, which reaches the plug-in through instance-access.
// - The UI's window tells the host how small and how large the editor can be:
//   JUCE publishes only the window's current size, which hosts embedding it
//   through suil (jalv, Ardour) take as its minimum, so the editor could grow
//   but never shrink.
// - State is saved and restored behind a boundary no exception crosses (a C
//   host ends on one), and a saved value is checked before JUCE decodes it.
//   What the processor refuses, and a store the host fails, is reported to the
//   host: JUCE's client reports success either way.

// JUCE's X11 declarations, for the size hints of the UI's window.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/Base64State.h"
#include "plugin/Lv2ParameterPorts.h"
#include "plugin/PluginProcessor.h"

#include <X11/Xatom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

extern "C" const LV2_Descriptor* klavor_juce_lv2_descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* klavor_juce_lv2ui_descriptor (uint32_t index);

namespace
{
const LV2_Descriptor& juceDescriptor() { return *klavor_juce_lv2_descriptor (0); }
const LV2UI_Descriptor& juceUiDescriptor() { return *klavor_juce_lv2ui_descriptor (0); }

// JUCE numbers its ports: the audio inputs, the audio outputs, then five of
// its own (atom in and out, latency, free-wheeling, enabled). The
// parameters' ports follow, as the mended Turtle declares them.
constexpr uint32_t juceOwnPorts = 5;

struct Plugin
{
    Plugin (LV2_Handle juceHandle, KlavorDroviaAudioProcessor& p, double sampleRate, const LV2_URID_Map* map)
        : juce (juceHandle)
        , processor (p)
        , ports (p, (uint32_t) (p.getTotalNumInputChannels() + p.getTotalNumOutputChannels()) + juceOwnPorts,
                 sampleRate, map)
        , stateKey (map != nullptr ? map->map (map->handle, JucePlugin_LV2URI ":StateString") : 0)
    {
    }

    LV2_Handle juce;
    KlavorDroviaAudioProcessor& processor;
    Lv2ParameterPorts ports;
    LV2_URID stateKey; // the key JUCE's client saves the state's text under
};

// The host's map, for the keys the state is saved under (JUCE's client
// requires it, so it is there when JUCE's instance is).
const LV2_URID_Map* uridMap (const LV2_Feature* const* features)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0 && (*feature)->data != nullptr)
            return static_cast<const LV2_URID_Map*> ((*feature)->data);

    return nullptr;
}

// The host's retrieve function, with the state's text checked before JUCE's
// client decodes it: a refused one reads as missing, so JUCE's client keeps
// the state it has.
struct CheckedSource
{
    LV2_State_Retrieve_Function retrieve;
    LV2_State_Handle source;
    LV2_URID stateKey;
    bool refused = false;

    static const void* checkedRetrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                        uint32_t* flags)
    {
        auto& self = *static_cast<CheckedSource*> (handle);
        const auto* value = self.retrieve (self.source, key, size, type, flags);

        if (value != nullptr && key == self.stateKey
            && !isJuceBase64State (static_cast<const char*> (value), size != nullptr ? *size : 0))
        {
            self.refused = true;
            return nullptr;
        }

        return value;
    }
};

// The host's store function, with its answers kept: JUCE's client stores
// the state's text and reports success whatever the host answered.
struct CheckedTarget
{
    LV2_State_Store_Function store;
    LV2_State_Handle target;
    LV2_State_Status status = LV2_STATE_SUCCESS;

    static LV2_State_Status checkedStore (LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                                          uint32_t type, uint32_t flags)
    {
        auto& self = *static_cast<CheckedTarget*> (handle);
        const auto status = self.store (self.target, key, value, size, type, flags);

        if (status != LV2_STATE_SUCCESS && self.status == LV2_STATE_SUCCESS)
            self.status = status;

        return status;
    }
};

Plugin& plugin (LV2_Handle handle) { return *static_cast<Plugin*> (handle); }

const LV2_State_Interface& juceState()
{
    return *static_cast<const LV2_State_Interface*> (juceDescriptor().extension_data (LV2_STATE__interface));
}

const LV2_State_Interface stateInterface{
    [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle target, uint32_t flags,
        const LV2_Feature* const* features) -> LV2_State_Status
    {
        try
        {
            auto& p = plugin (handle);
            CheckedTarget checked{ store, target };
            const auto status = juceState().save (p.juce, &CheckedTarget::checkedStore, &checked, flags, features);

            if (status != LV2_STATE_SUCCESS)
                return status;

            // A host that cannot keep the ports' values (a type it does not
            // store) still has the state: that store is not the save's.
            if (checked.status == LV2_STATE_SUCCESS)
                p.ports.save (store, target);

            return checked.status;
        }
        catch (...)
        {
            return LV2_STATE_ERR_UNKNOWN;
        }
    },
    [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle source, uint32_t flags,
        const LV2_Feature* const* features) -> LV2_State_Status
    {
        auto& p = plugin (handle);

        if (retrieve == nullptr || p.stateKey == 0)
            return LV2_STATE_ERR_NO_FEATURE;

        try
        {
            CheckedSource checked{ retrieve, source, p.stateKey };
            // JUCE's client reports a state or program it hands on as loaded.
            const KlavorDroviaAudioProcessor::RefusalWatch watch;
            const auto status =
                juceState().restore (p.juce, &CheckedSource::checkedRetrieve, &checked, flags, features);

            if (checked.refused || watch.sawRefusal())
                return LV2_STATE_ERR_UNKNOWN;

            p.ports.takePortsAsSeen (retrieve, source);
            return status;
        }
        catch (...)
        {
            return LV2_STATE_ERR_UNKNOWN;
        }
    },
};

LV2_Descriptor makeDescriptor()
{
    auto descriptor = juceDescriptor();

    // JUCE's instance makes its processor on the calling thread.
    descriptor.instantiate = [] (const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                                 const LV2_Feature* const* features) -> LV2_Handle
    {
        const auto& juce = juceDescriptor();
        auto* handle = juce.instantiate (&juce, sampleRate, bundlePath, features);
        auto* processor = KlavorDroviaAudioProcessor::getLastCreatedOnThisThread();

        if (handle == nullptr || processor == nullptr)
        {
            if (handle != nullptr)
                juce.cleanup (handle);
            return nullptr;
        }

        return new Plugin (handle, *processor, sampleRate, uridMap (features));
    };

    descriptor.connect_port = [] (LV2_Handle handle, uint32_t port, void* data)
    {
        auto& p = plugin (handle);
        if (!p.ports.connect (port, data))
            juceDescriptor().connect_port (p.juce, port, data);
    };

    descriptor.activate = [] (LV2_Handle handle)
    {
        auto& p = plugin (handle);
        if (auto* activate = juceDescriptor().activate)
            activate (p.juce);

        p.processor.activateLv2Instance();
    };

    descriptor.run = [] (LV2_Handle handle, uint32_t numSamples)
    {
        auto& p = plugin (handle);
        p.ports.run (numSamples);
        juceDescriptor().run (p.juce, numSamples);
    };

    descriptor.deactivate = [] (LV2_Handle handle)
    {
        if (auto* deactivate = juceDescriptor().deactivate)
            deactivate (plugin (handle).juce);
    };

    descriptor.cleanup = [] (LV2_Handle handle)
    {
        std::unique_ptr<Plugin> p (&plugin (handle));
        juceDescriptor().cleanup (p->juce);
    };

    descriptor.extension_data = [] (const char* uri) -> const void*
    {
        if (std::strcmp (uri, LV2_STATE__interface) == 0)
            return &stateInterface;

        // What needs no instance (the Turtle recall the build uses).
        return juceDescriptor().extension_data (uri);
    };

    return descriptor;
}

//==============================================================================
// The editor's limits and fixed ratio, with a new size that changes both
// sides (the host's window, the editor's corner) fitted inside that size:
// JUCE's constrainer keeps the ratio by changing the side chosen from the old
// ratio, which can make the editor larger than the host's window, which then
// shows it cut.
class FitInsideConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit FitInsideConstrainer (const juce::ComponentBoundsConstrainer& limits)
    {
        setSizeLimits (limits.getMinimumWidth(), limits.getMinimumHeight(), limits.getMaximumWidth(),
                       limits.getMaximumHeight());
        setFixedAspectRatio (limits.getFixedAspectRatio());
    }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                      const juce::Rectangle<int>& limits, bool top, bool left, bool bottom, bool right) override
    {
        const bool vertical = top || bottom, horizontal = left || right;
        if (getFixedAspectRatio() > 0.0 && bounds.getHeight() > 0 && vertical == horizontal)
        {
            // Only the side that is too long for the ratio gives way, and the
            // top left stays (JUCE's rule would centre the other side).
            const bool tooWide = bounds.getWidth() > bounds.getHeight() * getFixedAspectRatio();
            const auto origin = bounds.getPosition();
            juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, false, false, tooWide, !tooWide);
            bounds.setPosition (origin);
            return;
        }

        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);
    }
};

//==============================================================================
// The UI: JUCE's editor, with the parameters it changes written to their ports.
struct Ui
{
    LV2UI_Handle juce = nullptr;
    Plugin* plugin = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;

    LV2UI_Widget widget = nullptr;
    juce::Rectangle<int> hintedBounds;
    std::unique_ptr<FitInsideConstrainer> fitInside; // outlives the editor, which JUCE's cleanup deletes

    // The editor's size limits as the window's size hints, again whenever
    // they are gone or the editor's size changed: JUCE replaces them with the
    // window's bounds alone each time it sets those.
    void publishSizeLimits()
    {
        auto* editor = plugin->processor.getActiveEditor();
        auto* constrainer = editor != nullptr ? editor->getConstrainer() : nullptr;
        if (constrainer == nullptr || widget == nullptr)
            return;

        auto& x11 = *juce::X11Symbols::getInstance();
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (widget);
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        if (editor->getBounds() == hintedBounds && hasMinimumSizeHint (x11, display, window))
            return;

        hintedBounds = editor->getBounds();
        const float scale = std::sqrt (std::abs (editor->getTransform().getDeterminant()));
        const auto scaled = [scale] (int size) { return juce::roundToInt ((float) size * scale); };

        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize | PBaseSize;
        hints.min_width = scaled (constrainer->getMinimumWidth());
        hints.min_height = scaled (constrainer->getMinimumHeight());
        hints.max_width = scaled (constrainer->getMaximumWidth());
        hints.max_height = scaled (constrainer->getMaximumHeight());
        hints.base_width = scaled (hintedBounds.getWidth());
        hints.base_height = scaled (hintedBounds.getHeight());
        x11.xSetWMNormalHints (display, window, &hints);
        x11.xFlush (display);
    }

    static bool hasMinimumSizeHint (juce::X11Symbols& x11, ::Display* display, ::Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        x11.xGetWindowProperty (display, window, XA_WM_NORMAL_HINTS, 0, 1, False, XA_WM_SIZE_HINTS, &type, &format,
                                &count, &remaining, &data);
        const bool has =
            data != nullptr && count >= 1 && format == 32 && (reinterpret_cast<const long*> (data)[0] & PMinSize) != 0;
        if (data != nullptr)
            x11.xFree (data);
        return has;
    }

    // Called by the host on its UI thread, many times a second.
    void idle()
    {
        publishSizeLimits();

        plugin->ports.uiChanges (
            [this] (int index, float value)
            { write (controller, plugin->ports.firstPortIndex() + (uint32_t) index, sizeof (float), 0, &value); });
    }
};

Ui& ui (LV2UI_Handle handle) { return *static_cast<Ui*> (handle); }

template <typename Interface>
const Interface* juceUiExtension (const char* uri)
{
    return static_cast<const Interface*> (juceUiDescriptor().extension_data (uri));
}

const LV2UI_Idle_Interface idleInterface{
    [] (LV2UI_Handle handle)
    {
        auto& u = ui (handle);
        const int result = juceUiExtension<LV2UI_Idle_Interface> (LV2_UI__idleInterface)->idle (u.juce);
        u.idle();
        return result;
    }
};

const LV2UI_Resize resizeInterface{
    nullptr,
    [] (LV2UI_Feature_Handle handle, int width, int height)
    {
        // JUCE's interface holds no handle: the UI's is passed in.
        auto& u = ui (handle);
        const int result = juceUiExtension<LV2UI_Resize> (LV2_UI__resize)->ui_resize (u.juce, width, height);
        u.publishSizeLimits();
        return result;
    }
};

const LV2_Options_Interface optionsInterface{
    [] (LV2_Handle handle, LV2_Options_Option* options)
    { return juceUiExtension<LV2_Options_Interface> (LV2_OPTIONS__interface)->get (ui (handle).juce, options); },
    [] (LV2_Handle handle, const LV2_Options_Option* options)
    { return juceUiExtension<LV2_Options_Interface> (LV2_OPTIONS__interface)->set (ui (handle).juce, options); },
};

LV2UI_Descriptor makeUiDescriptor()
{
    auto descriptor = juceUiDescriptor();

    descriptor.instantiate = [] (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                                 LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                                 const LV2_Feature* const* features) -> LV2UI_Handle
    {
        auto result = std::make_unique<Ui>();
        result->write = write;
        result->controller = controller;

        // JUCE's UI reaches JUCE's instance: the one inside the host's handle.
        std::vector<LV2_Feature> copies;
        for (auto* const* feature = features; *feature != nullptr; ++feature)
        {
            copies.push_back (**feature);
            if (std::strcmp ((*feature)->URI, LV2_INSTANCE_ACCESS_URI) == 0 && (*feature)->data != nullptr)
            {
                result->plugin = static_cast<Plugin*> ((*feature)->data);
                copies.back().data = result->plugin->juce;
            }
        }

        if (result->plugin == nullptr || write == nullptr)
            return nullptr;

        std::vector<const LV2_Feature*> list;
        for (const auto& feature : copies)
            list.push_back (&feature);
        list.push_back (nullptr);

        const auto& juce = juceUiDescriptor();
        result->juce = juce.instantiate (&juce, pluginUri, bundlePath, write, controller, widget, list.data());
        if (result->juce == nullptr)
            return nullptr;

        // The host learns at the first idle what changed while no editor was open.
        result->plugin->ports.forgetUiWrites();
        result->widget = *widget;
        if (auto* editor = result->plugin->processor.getActiveEditor();
            editor != nullptr && editor->getConstrainer() != nullptr)
        {
            result->fitInside = std::make_unique<FitInsideConstrainer> (*editor->getConstrainer());
            editor->setConstrainer (result->fitInside.get());
        }
        result->publishSizeLimits();
        return result.release();
    };

    descriptor.cleanup = [] (LV2UI_Handle handle)
    {
        std::unique_ptr<Ui> u (&ui (handle));
        juceUiDescriptor().cleanup (u->juce);
    };

    descriptor.port_event = [] (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* data)
    { juceUiDescriptor().port_event (ui (handle).juce, port, size, format, data); };

    descriptor.extension_data = [] (const char* uri) -> const void*
    {
        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;
        if (std::strcmp (uri, LV2_UI__resize) == 0)
            return &resizeInterface;
        if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
            return &optionsInterface;

        // Nothing else JUCE offers takes a handle (ui:noUserResize is no interface).
        return juceUiDescriptor().extension_data (uri);
    };

    return descriptor;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor = makeDescriptor();
    return index == 0 ? &descriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor = makeUiDescriptor();
    return index == 0 ? &descriptor : nullptr;
}
