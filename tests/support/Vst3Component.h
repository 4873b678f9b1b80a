#pragma once

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The SDK's interfaces have no virtual destructors: objects are released, never deleted through them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A host's stream over bytes, as odd as hosts' streams get: it may hand out a
// few bytes a read (a slow or networked stream), fail once some bytes were
// read (a file on a drive that went away), and take only so many bytes
// written (a full disk).
class HostStream : public Steinberg::IBStream
{
public:
    struct Options
    {
        std::size_t bytesPerRead = SIZE_MAX;
        std::size_t failAfter = SIZE_MAX; // bytes read before every later read fails
        std::size_t capacity = SIZE_MAX;  // bytes it takes written, in all
    };

    HostStream (const void* data, std::size_t size, Options options)
        : data_ (static_cast<const char*> (data), static_cast<const char*> (data) + size)
        , options_ (options)
    {
    }
    virtual ~HostStream() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID id, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (id, Steinberg::FUnknown::iid)
            || Steinberg::FUnknownPrivate::iidEqual (id, Steinberg::IBStream::iid))
        {
            addRef();
            *obj = this;
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references_; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto left = --references_;

        if (left == 0)
            delete this;

        return left;
    }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override
    {
        if (numBytesRead != nullptr)
            *numBytesRead = 0;

        if (position_ >= options_.failAfter && position_ < data_.size())
            return Steinberg::kInternalError;

        const auto count = std::min ({ (std::size_t) std::max (numBytes, 0), options_.bytesPerRead,
                                       data_.size() - std::min (position_, data_.size()),
                                       options_.failAfter - std::min (position_, options_.failAfter) });
        std::memcpy (buffer, data_.data() + position_, count);
        position_ += count;

        if (numBytesRead != nullptr)
            *numBytesRead = (Steinberg::int32) count;

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override
    {
        const auto count = std::min ((std::size_t) std::max (numBytes, 0),
                                     options_.capacity - std::min (written_.size(), options_.capacity));
        written_.insert (written_.end(), static_cast<const char*> (buffer), static_cast<const char*> (buffer) + count);

        if (numBytesWritten != nullptr)
            *numBytesWritten = (Steinberg::int32) count;

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekCur   ? (Steinberg::int64) position_
                          : mode == kIBSeekEnd ? (Steinberg::int64) data_.size()
                                               : 0;
        position_ = (std::size_t) std::clamp<Steinberg::int64> (base + pos, 0, (Steinberg::int64) data_.size());

        if (result != nullptr)
            *result = (Steinberg::int64) position_;

        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = (Steinberg::int64) position_;

        return Steinberg::kResultTrue;
    }

    const std::vector<char>& written() const { return written_; }

private:
    std::vector<char> data_, written_;
    Options options_;
    std::size_t position_ = 0;
    std::atomic<Steinberg::uint32> references_{ 1 };
};
#pragma GCC diagnostic pop

// The audio component of the built VST3 binary, reached as a host reaches it:
// the module's entry, its factory and IComponent, through the project's entry
// wrapper and JUCE's client. The binary's location comes from the build.
class Vst3Component
{
public:
    Vst3Component()
    {
        module_ = dlopen (KLAVOR_VST3_BINARY_DIR "/Klavor Drovia.so", RTLD_NOW | RTLD_LOCAL);

        if (module_ == nullptr)
        {
            error_ = dlerror();
            return;
        }

        using Entry = bool (*) (void*);
        using GetFactory = Steinberg::IPluginFactory* (*) ();
        auto entry = reinterpret_cast<Entry> (dlsym (module_, "ModuleEntry"));
        auto getFactory = reinterpret_cast<GetFactory> (dlsym (module_, "GetPluginFactory"));

        if (entry == nullptr || getFactory == nullptr || !entry (module_))
        {
            error_ = "no VST3 entry points";
            return;
        }

        entered_ = true;
        auto* factory = getFactory();

        for (Steinberg::int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info;

            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
                && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                void* made = nullptr;

                if (factory->createInstance (info.cid, Steinberg::Vst::IComponent_iid, &made) == Steinberg::kResultOk)
                    component_ = static_cast<Steinberg::Vst::IComponent*> (made);

                break;
            }
        }

        if (component_ == nullptr || component_->initialize (nullptr) != Steinberg::kResultOk)
            error_ = "no audio component";
    }

    ~Vst3Component()
    {
        if (component_ != nullptr)
        {
            component_->terminate();
            component_->release();
        }

        if (entered_)
            if (auto exit = reinterpret_cast<bool (*)()> (dlsym (module_, "ModuleExit")))
                exit();

        // The module stays loaded: its JUCE may have left threads and callbacks behind.
    }

    Vst3Component (const Vst3Component&) = delete;
    Vst3Component& operator= (const Vst3Component&) = delete;

    bool isLoaded() const { return component_ != nullptr && error_.empty(); }
    const std::string& getError() const { return error_; }

    Steinberg::tresult setState (const void* data, std::size_t size)
    {
        auto* stream = new Steinberg::MemoryStream (const_cast<void*> (data), (Steinberg::TSize) size);
        const auto result = component_->setState (stream);
        stream->release();
        return result;
    }

    // The same through a stream of a host's own kind.
    Steinberg::tresult setState (const void* data, std::size_t size, HostStream::Options options)
    {
        auto* stream = new HostStream (data, size, options);
        const auto result = component_->setState (stream);
        stream->release();
        return result;
    }

    // The same through a stream that hands out a byte a read.
    Steinberg::tresult setStateTrickled (const void* data, std::size_t size)
    {
        HostStream::Options trickle;
        trickle.bytesPerRead = 1;
        return setState (data, size, trickle);
    }

    // What the component saves into a host's stream, and its answer.
    Steinberg::tresult getState (HostStream::Options options, std::vector<char>& bytes)
    {
        auto* stream = new HostStream (nullptr, 0, options);
        const auto result = component_->getState (stream);
        bytes = stream->written();
        stream->release();
        return result;
    }

    // What the component saves: the processor's chunk, then JUCE's section.
    std::vector<char> getState()
    {
        auto* stream = new Steinberg::MemoryStream();
        std::vector<char> bytes;

        if (component_->getState (stream) == Steinberg::kResultOk)
            bytes.assign (stream->getData(), stream->getData() + stream->getSize());

        stream->release();
        return bytes;
    }

private:
    void* module_ = nullptr;
    bool entered_ = false;
    Steinberg::Vst::IComponent* component_ = nullptr;
    std::string error_;
};
