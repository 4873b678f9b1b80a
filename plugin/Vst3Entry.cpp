// The VST3 entry point, built into the VST3 binary only. It hands out JUCE's
// plug-in factory (JUCE's entry point is renamed by the build) with the
// component's setState checked first. JUCE's client appends a section ending
// in "JUCEPrivateData" to every state it saves, and on restore subtracts the
// length stored before that marker without a bounds check, then reads the
// section as a ValueTree whose counts it trusts: one flipped bit in a saved
// project read outside the chunk, or made it allocate or loop for ever.
//
// The edit controller goes out behind a wrapper too, for program changes.
// A host changes the program by setting the controller's program parameter;
// JUCE's controller then sets the processor's program, whose parameters tell
// JUCE's wrapper their new values. On Linux the wrapper hands these to the
// controller and the host at once only on JUCE's message thread, which until
// an editor attaches the host's run loop is a thread of JUCE's own; otherwise
// they reach the controller with a later processed block, and the host, which
// reads its parameters from the controller only when told to, kept the
// previous program's values.

#include "plugin/PluginProcessor.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

extern "C" Steinberg::IPluginFactory* PLUGIN_API klavor_juce_GetPluginFactory();

namespace
{
using namespace Steinberg;

constexpr char privateDataMarker[] = "JUCEPrivateData";
constexpr std::size_t markerSize = sizeof (privateDataMarker) - 1;
constexpr std::size_t lengthSize = sizeof (std::uint64_t);

// The sections JUCE's client writes: nothing when the processor has a bypass
// parameter of its own, else a ValueTree holding the host's bypass flag.
bool isSectionJuceWrites (const char* data, std::size_t size)
{
    if (size == 0)
        return true;

    for (const bool bypassed : { false, true })
    {
        juce::ValueTree tree (privateDataMarker);
        tree.setProperty ("Bypass", bypassed, nullptr);
        juce::MemoryOutputStream written;
        tree.writeToStream (written);

        if (written.getDataSize() == size && std::memcmp (written.getData(), data, size) == 0)
            return true;
    }

    return false;
}

constexpr std::size_t tailSize = lengthSize + markerSize;

std::uint64_t readLittleEndian64 (const char* data)
{
    std::uint64_t value = 0;

    for (std::size_t i = lengthSize; i-- > 0;)
        value = (value << 8) | (unsigned char) data[i];

    return value;
}

// The length of the chunk to hand to JUCE's client. A chunk that ends in the
// marker is laid out as [state][8 bytes 0][section][8-byte section length]
// [marker]. A section is kept only when its length fits inside the chunk and
// it is one JUCE writes; any other is dropped with its length and marker, and
// the state before it still loads. Dropping repeats while the rest ends in
// the marker again.
std::size_t checkedStateSize (const char* data, std::size_t size)
{
    // JUCE's client looks for the marker in any chunk of at least tailSize bytes.
    while (size >= tailSize && std::memcmp (data + size - markerSize, privateDataMarker, markerSize) == 0)
    {
        if (size < tailSize + lengthSize || readLittleEndian64 (data + size - tailSize) > size - tailSize - lengthSize)
        {
            size -= tailSize;
            continue;
        }

        const auto sectionSize = readLittleEndian64 (data + size - tailSize);
        const auto sectionStart = size - tailSize - (std::size_t) sectionSize;

        if (isSectionJuceWrites (data + sectionStart, (std::size_t) sectionSize))
            break;

        size = sectionStart - lengthSize;
    }

    return size;
}

// The SDK's interfaces have no virtual destructors: objects are released, never deleted through them.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor")

// The longest chunk read from a host's stream: the processor's largest state
// with room for JUCE's section behind it.
constexpr std::size_t maxChunkBytes = (std::size_t) KlavorDroviaAudioProcessor::maxStateChunkBytes + 4096;

// JUCE's component behind the interfaces it implements. Every call goes
// through unchanged but setState, which reads the host's stream, checks it and
// hands JUCE a copy. Any other interface is JUCE's own.
class CheckedComponent
    : public Vst::IComponent
    , public Vst::IAudioProcessor
    , public Vst::IUnitInfo
    , public Vst::IConnectionPoint
    , public Vst::IProcessContextRequirements
{
public:
    explicit CheckedComponent (Vst::IComponent* component)
        : component_ (component)
        , processor_ (FUnknownPtr<Vst::IAudioProcessor> (component))
        , unitInfo_ (FUnknownPtr<Vst::IUnitInfo> (component))
        , connectionPoint_ (FUnknownPtr<Vst::IConnectionPoint> (component))
        , contextRequirements_ (FUnknownPtr<Vst::IProcessContextRequirements> (component))
    {
    }

    virtual ~CheckedComponent() = default;

    // ---- FUnknown
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid)
            || FUnknownPrivate::iidEqual (interfaceId, IPluginBase::iid)
            || FUnknownPrivate::iidEqual (interfaceId, Vst::IComponent::iid))
            return give (static_cast<Vst::IComponent*> (this), obj);

        if (FUnknownPrivate::iidEqual (interfaceId, Vst::IAudioProcessor::iid) && processor_ != nullptr)
            return give (static_cast<Vst::IAudioProcessor*> (this), obj);

        if (FUnknownPrivate::iidEqual (interfaceId, Vst::IUnitInfo::iid) && unitInfo_ != nullptr)
            return give (static_cast<Vst::IUnitInfo*> (this), obj);

        if (FUnknownPrivate::iidEqual (interfaceId, Vst::IConnectionPoint::iid) && connectionPoint_ != nullptr)
            return give (static_cast<Vst::IConnectionPoint*> (this), obj);

        if (FUnknownPrivate::iidEqual (interfaceId, Vst::IProcessContextRequirements::iid)
            && contextRequirements_ != nullptr)
            return give (static_cast<Vst::IProcessContextRequirements*> (this), obj);

        return component_->queryInterface (interfaceId, obj);
    }

    uint32 PLUGIN_API addRef() override { return ++references_; }

    uint32 PLUGIN_API release() override
    {
        const auto left = --references_;

        if (left == 0)
            delete this;

        return left;
    }

    // ---- IPluginBase
    tresult PLUGIN_API initialize (FUnknown* context) override { return component_->initialize (context); }
    tresult PLUGIN_API terminate() override { return component_->terminate(); }

    // ---- IComponent
    tresult PLUGIN_API getControllerClassId (TUID classId) override
    {
        return component_->getControllerClassId (classId);
    }
    tresult PLUGIN_API setIoMode (Vst::IoMode mode) override { return component_->setIoMode (mode); }
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override
    {
        return component_->getBusCount (type, dir);
    }
    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
    {
        return component_->getBusInfo (type, dir, index, bus);
    }
    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out) override
    {
        return component_->getRoutingInfo (in, out);
    }
    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
    {
        return component_->activateBus (type, dir, index, state);
    }
    tresult PLUGIN_API setActive (TBool state) override { return component_->setActive (state); }
    // The host's calls with its data never let an exception out (a host
    // ends on one): a state that cannot be read or written is refused whole.
    tresult PLUGIN_API getState (IBStream* state) override
    {
        try
        {
            return getCheckedState (state);
        }
        catch (...)
        {
            return kInternalError;
        }
    }

    tresult PLUGIN_API setState (IBStream* state) override
    {
        try
        {
            return setCheckedState (state);
        }
        catch (...)
        {
            return kInternalError;
        }
    }
    // ---- IAudioProcessor
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                           Vst::SpeakerArrangement* outputs, int32 numOuts) override
    {
        return processor_->setBusArrangements (inputs, numIns, outputs, numOuts);
    }
    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) override
    {
        return processor_->getBusArrangement (dir, index, arr);
    }
    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) override
    {
        return processor_->canProcessSampleSize (symbolicSampleSize);
    }
    uint32 PLUGIN_API getLatencySamples() override { return processor_->getLatencySamples(); }
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override
    {
        return processor_->setupProcessing (setup);
    }
    tresult PLUGIN_API setProcessing (TBool state) override { return processor_->setProcessing (state); }
    tresult PLUGIN_API process (Vst::ProcessData& data) override { return processor_->process (data); }
    uint32 PLUGIN_API getTailSamples() override { return processor_->getTailSamples(); }

    // ---- IUnitInfo
    int32 PLUGIN_API getUnitCount() override { return unitInfo_->getUnitCount(); }
    tresult PLUGIN_API getUnitInfo (int32 unitIndex, Vst::UnitInfo& info) override
    {
        return unitInfo_->getUnitInfo (unitIndex, info);
    }
    int32 PLUGIN_API getProgramListCount() override { return unitInfo_->getProgramListCount(); }
    tresult PLUGIN_API getProgramListInfo (int32 listIndex, Vst::ProgramListInfo& info) override
    {
        return unitInfo_->getProgramListInfo (listIndex, info);
    }
    tresult PLUGIN_API getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name) override
    {
        return unitInfo_->getProgramName (listId, programIndex, name);
    }
    tresult PLUGIN_API getProgramInfo (Vst::ProgramListID listId, int32 programIndex, Vst::CString attributeId,
                                       Vst::String128 value) override
    {
        return unitInfo_->getProgramInfo (listId, programIndex, attributeId, value);
    }
    tresult PLUGIN_API hasProgramPitchNames (Vst::ProgramListID listId, int32 programIndex) override
    {
        return unitInfo_->hasProgramPitchNames (listId, programIndex);
    }
    tresult PLUGIN_API getProgramPitchName (Vst::ProgramListID listId, int32 programIndex, int16 midiPitch,
                                            Vst::String128 name) override
    {
        return unitInfo_->getProgramPitchName (listId, programIndex, midiPitch, name);
    }
    Vst::UnitID PLUGIN_API getSelectedUnit() override { return unitInfo_->getSelectedUnit(); }
    tresult PLUGIN_API selectUnit (Vst::UnitID unitId) override { return unitInfo_->selectUnit (unitId); }
    tresult PLUGIN_API getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 busIndex, int32 channel,
                                     Vst::UnitID& unitId) override
    {
        return unitInfo_->getUnitByBus (type, dir, busIndex, channel, unitId);
    }
    tresult PLUGIN_API setUnitProgramData (int32 listOrUnitId, int32 programIndex, IBStream* data) override
    {
        try
        {
            return unitInfo_->setUnitProgramData (listOrUnitId, programIndex, data);
        }
        catch (...)
        {
            return kInternalError;
        }
    }

    // ---- IConnectionPoint
    tresult PLUGIN_API connect (IConnectionPoint* other) override { return connectionPoint_->connect (other); }
    tresult PLUGIN_API disconnect (IConnectionPoint* other) override { return connectionPoint_->disconnect (other); }
    tresult PLUGIN_API notify (Vst::IMessage* message) override { return connectionPoint_->notify (message); }

    // ---- IProcessContextRequirements
    uint32 PLUGIN_API getProcessContextRequirements() override
    {
        return contextRequirements_->getProcessContextRequirements();
    }

private:
    template <typename Interface>
    tresult give (Interface* face, void** obj)
    {
        addRef();
        *obj = face;
        return kResultOk;
    }

    tresult setCheckedState (IBStream* state)
    {
        if (state == nullptr)
            return kInvalidArgument;

        // From the stream's start, as JUCE's client reads it.
        if (state->seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
            return kResultFalse;

        std::vector<char> chunk;

        if (!readChunk (*state, chunk))
            return kResultFalse;

        const auto size = checkedStateSize (chunk.data(), chunk.size());

        if (size == 0)
            return kResultFalse;

        IPtr<MemoryStream> copy (new MemoryStream (chunk.data(), (TSize) size), false);

        // JUCE's client reports every state it hands on as loaded.
        const KlavorDroviaAudioProcessor::RefusalWatch watch;
        const auto result = component_->setState (copy);
        return watch.sawRefusal() ? kResultFalse : result;
    }

    // JUCE's client writes the state with one call and takes any answer for
    // success, also a stream that took part of it: the state is made in
    // memory and written from there, as often as the stream takes part of
    // it, and fails when the stream fails or stops taking any.
    tresult getCheckedState (IBStream* state)
    {
        if (state == nullptr)
            return kInvalidArgument;

        IPtr<MemoryStream> made (new MemoryStream(), false);
        const auto result = component_->getState (made);

        if (result != kResultOk)
            return result;

        const auto* data = made->getData();
        auto left = made->getSize();

        while (left > 0)
        {
            const auto count = (int32) std::min<TSize> (left, std::numeric_limits<int32>::max());
            int32 written = 0;

            if (state->write (const_cast<char*> (data), count, &written) != kResultOk || written <= 0)
                return kResultFalse;

            written = std::min (written, count);
            data += written;
            left -= written;
        }

        return kResultOk;
    }

    // The whole stream, refused when longer than any state the processor
    // reads. The buffer doubles as it fills and is zeroed once per size, not
    // per read: a stream may hand out a byte a call.
    static bool readChunk (IBStream& stream, std::vector<char>& chunk)
    {
        constexpr std::size_t firstSize = 64 * 1024;
        chunk.resize (firstSize);
        std::size_t used = 0;

        for (;;)
        {
            if (used == chunk.size())
                chunk.resize (std::min (chunk.size() * 2, maxChunkBytes + 1));

            const auto room = (int32) (chunk.size() - used);
            int32 bytesRead = 0;
            const auto status = stream.read (chunk.data() + used, room, &bytesRead);
            used += (std::size_t) juce::jlimit ((int32) 0, room, bytesRead);

            if (used > maxChunkBytes)
                return false;

            // A stream that fails part of the way gives no state; its end
            // reads nothing.
            if (status != kResultOk)
                return false;

            if (bytesRead <= 0)
            {
                chunk.resize (used);
                return used > 0;
            }
        }
    }

    IPtr<Vst::IComponent> component_;
    IPtr<Vst::IAudioProcessor> processor_;
    IPtr<Vst::IUnitInfo> unitInfo_;
    IPtr<Vst::IConnectionPoint> connectionPoint_;
    IPtr<Vst::IProcessContextRequirements> contextRequirements_;
    std::atomic<uint32> references_{ 1 };
};

// JUCE's edit controller behind the interface a host calls to change
// programs. Every call goes through unchanged; after a change of the program
// parameter the controller takes every value from the processor and tells the
// host to read them again, on the host's thread, before the call returns. Any
// other interface is JUCE's own.
class ProgramSyncController : public Vst::IEditController
{
public:
    explicit ProgramSyncController (Vst::IEditController* controller)
        : controller_ (controller)
    {
    }

    virtual ~ProgramSyncController() = default;

    // ---- FUnknown
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid)
            || FUnknownPrivate::iidEqual (interfaceId, IPluginBase::iid)
            || FUnknownPrivate::iidEqual (interfaceId, Vst::IEditController::iid))
        {
            addRef();
            *obj = static_cast<Vst::IEditController*> (this);
            return kResultOk;
        }

        return controller_->queryInterface (interfaceId, obj);
    }

    uint32 PLUGIN_API addRef() override { return ++references_; }

    uint32 PLUGIN_API release() override
    {
        const auto left = --references_;

        if (left == 0)
            delete this;

        return left;
    }

    // ---- IPluginBase
    tresult PLUGIN_API initialize (FUnknown* context) override { return controller_->initialize (context); }
    tresult PLUGIN_API terminate() override { return controller_->terminate(); }

    // ---- IEditController
    tresult PLUGIN_API setComponentState (IBStream* state) override { return controller_->setComponentState (state); }
    tresult PLUGIN_API setState (IBStream* state) override { return controller_->setState (state); }
    tresult PLUGIN_API getState (IBStream* state) override { return controller_->getState (state); }
    int32 PLUGIN_API getParameterCount() override { return controller_->getParameterCount(); }
    tresult PLUGIN_API getParameterInfo (int32 index, Vst::ParameterInfo& info) override
    {
        return controller_->getParameterInfo (index, info);
    }
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 string) override
    {
        return controller_->getParamStringByValue (id, value, string);
    }
    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* string, Vst::ParamValue& value) override
    {
        return controller_->getParamValueByString (id, string, value);
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue value) override
    {
        return controller_->normalizedParamToPlain (id, value);
    }
    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        return controller_->plainParamToNormalized (id, value);
    }
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override
    {
        return controller_->getParamNormalized (id);
    }

    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        const bool programChange = isProgramParameter (id) && controller_->getParamNormalized (id) != value;
        const auto result = controller_->setParamNormalized (id, value);

        // JUCE's controller answers a component state by reading every value
        // from the processor into itself and telling the host to read them
        // again (restartComponent with kParamValuesChanged); it reads nothing
        // from the stream.
        if (programChange)
        {
            auto* empty = new MemoryStream();
            controller_->setComponentState (empty);
            empty->release();
        }

        return result;
    }

    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override
    {
        return controller_->setComponentHandler (handler);
    }
    IPlugView* PLUGIN_API createView (FIDString name) override { return controller_->createView (name); }

private:
    // The controller has its parameters once the component has connected to
    // it; the program parameter is looked up once then.
    bool isProgramParameter (Vst::ParamID id)
    {
        if (!programParameter_.has_value())
        {
            const auto count = controller_->getParameterCount();

            for (int32 i = 0; i < count && !programParameter_.has_value(); ++i)
            {
                Vst::ParameterInfo info{};

                if (controller_->getParameterInfo (i, info) == kResultOk
                    && (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                    programParameter_ = info.id;
            }

            if (!programParameter_.has_value())
                return false;
        }

        return id == *programParameter_;
    }

    IPtr<Vst::IEditController> controller_;
    std::optional<Vst::ParamID> programParameter_;
    std::atomic<uint32> references_{ 1 };
};

// JUCE's factory, with each component it makes behind a CheckedComponent and
// each edit controller behind a ProgramSyncController.
class CheckedFactory : public IPluginFactory3
{
public:
    explicit CheckedFactory (IPluginFactory* factory)
        : factory_ (factory)
        , factory2_ (FUnknownPtr<IPluginFactory2> (factory))
        , factory3_ (FUnknownPtr<IPluginFactory3> (factory))
    {
    }

    virtual ~CheckedFactory() = default;

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid)
            || FUnknownPrivate::iidEqual (interfaceId, IPluginFactory::iid)
            || (FUnknownPrivate::iidEqual (interfaceId, IPluginFactory2::iid) && factory2_ != nullptr)
            || (FUnknownPrivate::iidEqual (interfaceId, IPluginFactory3::iid) && factory3_ != nullptr))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // One factory for the process's life, as JUCE keeps its own.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return factory_->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return factory_->countClasses(); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return factory_->getClassInfo (index, info);
    }
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return factory2_->getClassInfo2 (index, info);
    }
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return factory3_->getClassInfoUnicode (index, info);
    }
    tresult PLUGIN_API setHostContext (FUnknown* context) override { return factory3_->setHostContext (context); }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString interfaceId, void** obj) override
    {
        *obj = nullptr;
        FUnknown* made = nullptr;
        const auto result = factory_->createInstance (cid, FUnknown_iid, reinterpret_cast<void**> (&made));

        if (result != kResultOk || made == nullptr)
            return result != kResultOk ? result : kNoInterface;

        FUnknownPtr<Vst::IComponent> component (made);

        if (component == nullptr)
        {
            FUnknownPtr<Vst::IEditController> controller (made);

            if (controller == nullptr)
            {
                const auto found = made->queryInterface (interfaceId, obj);
                made->release();
                return found;
            }

            made->release();
            auto* synced = new ProgramSyncController (controller);
            const auto found = synced->queryInterface (interfaceId, obj);
            synced->release();
            return found;
        }

        made->release();
        auto* checked = new CheckedComponent (component);
        const auto found = checked->queryInterface (interfaceId, obj);
        checked->release();
        return found;
    }

private:
    IPluginFactory* factory_;
    IPtr<IPluginFactory2> factory2_;
    IPtr<IPluginFactory3> factory3_;
};
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
} // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    static CheckedFactory factory (klavor_juce_GetPluginFactory());
    return &factory;
}
