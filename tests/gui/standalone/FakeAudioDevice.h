/*
 * Describes pretend audio hardware and serves it through JUCE's device type and device interfaces.
 * A type holds a list of specs, reports their names and builds a device from the spec whose name
 * matches. Each device goes through open, start, feedInput, stop and close, and blocks reach the
 * callback only between start and stop. Devices add to a counter that lives in their type, so the
 * type must outlive them.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace klavortest
{
// What a fake device offers.
struct FakeDeviceSpec
{
    // Doubles as the lookup key in createDevice, where the first match wins, so give each spec in
    // a type its own name.
    juce::String name;
    juce::StringArray inputs;
    juce::StringArray outputs;
    // The first entry is the fallback when open() is asked for a rate of 0 or less, so order
    // matters here and in bufferSizes: by default that gives 44100 and 64.
    juce::Array<double> sampleRates{ 44100.0, 48000.0, 96000.0 };
    juce::Array<int> bufferSizes{ 64, 128, 480, 512 };
    bool hasControlPanel = false;
    juce::String openError;       // returned by open() when not empty
    bool reportsZeroRate = false; // getCurrentSampleRate() gives 0 while open
};

class FakeDeviceType;

// A device that opens and "plays" without a sound card: nothing runs on its
// own; a test feeds the manager's callback by hand.
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (const FakeDeviceSpec& spec, const juce::String& deviceTypeName, int& openCount)
        : juce::AudioIODevice (spec.name, deviceTypeName)
        , spec_ (spec)
        , openCount_ (openCount)
    {
    }

    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return spec_.outputs; }
    juce::StringArray getInputChannelNames() override { return spec_.inputs; }
    juce::Array<double> getAvailableSampleRates() override { return spec_.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return spec_.bufferSizes; }
    int getDefaultBufferSize() override { return spec_.bufferSizes[0]; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate,
                       int bufferSize) override
    {
        // Counted before the error check, so failed attempts show up in the total too.
        ++openCount_;

        // Leaves early with the channel masks, rate and open flag untouched, so a device that was
        // never opened still reports closed.
        if (spec_.openError.isNotEmpty())
            return spec_.openError;

        inputs_ = inputs;
        outputs_ = outputs;
        // Drops requested channels the spec doesn't have. With 2 inputs and a request for bits 0
        // to 3, bits 2 to 257 are cleared and channels 0 and 1 stay active.
        inputs_.setRange (spec_.inputs.size(), 256, false);
        outputs_.setRange (spec_.outputs.size(), 256, false);
        // A positive rate is taken as it is, without checking it against the spec's list; the same
        // goes for the buffer size.
        rate_ = rate > 0.0 ? rate : spec_.sampleRates[0];
        bufferSize_ = bufferSize > 0 ? bufferSize : getDefaultBufferSize();
        open_ = true;
        return {};
    }

    void close() override
    {
        stop();
        open_ = false;
    }

    bool isOpen() override { return open_; }

    void start (juce::AudioIODeviceCallback* callback) override
    {
        // The callback is told first and stored after, so isPlaying() is still false during
        // audioDeviceAboutToStart. A null callback just leaves the device not playing.
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);

        callback_ = callback;
    }

    void stop() override
    {
        // Clearing the pointer before the call means each start gets at most one
        // audioDeviceStopped, even when stop(), close() and the destructor follow one another.
        if (auto* callback = std::exchange (callback_, nullptr))
            callback->audioDeviceStopped();
    }

    bool isPlaying() override { return callback_ != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize_; }
    // Only the reported value becomes 0; rate_ keeps what open() chose.
    double getCurrentSampleRate() override { return spec_.reportsZeroRate ? 0.0 : rate_; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs_; }
    juce::BigInteger getActiveInputChannels() const override { return inputs_; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    bool hasControlPanel() const override { return spec_.hasControlPanel; }

    // One block with every active input at a constant level.
    void feedInput (float level)
    {
        // Does nothing unless a callback is started. Otherwise the block is delivered
        // synchronously, on the caller's thread.
        if (callback_ == nullptr)
            return;

        const auto numInputs = inputs_.countNumberOfSetBits();
        const auto numOutputs = outputs_.countNumberOfSetBits();
        // Active channels are packed from index 0: if only input 1 is active, its samples are in
        // channel 0 and the count is 1. The buffer keeps at least one channel, though the callback
        // is still told the true count, which may be 0.
        juce::AudioBuffer<float> in (juce::jmax (1, numInputs), bufferSize_);
        juce::AudioBuffer<float> out (juce::jmax (1, numOutputs), bufferSize_);
        in.clear();

        for (int c = 0; c < numInputs; ++c)
            juce::FloatVectorOperations::fill (in.getWritePointer (c), level, bufferSize_);

        callback_->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), numInputs,
                                                     out.getArrayOfWritePointers(), numOutputs, bufferSize_, {});
    }

private:
    FakeDeviceSpec spec_;
    // Refers to the opens member of the type that created this device.
    int& openCount_;
    juce::BigInteger inputs_, outputs_;
    double rate_ = 0.0;
    int bufferSize_ = 0;
    bool open_ = false;
    juce::AudioIODeviceCallback* callback_ = nullptr;
};

// A device type of fake devices, added to a real AudioDeviceManager before it
// looks for the system's types (it then looks for none).
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (const juce::String& name, std::vector<FakeDeviceSpec> devices, bool separateInputsAndOutputs = true)
        : juce::AudioIODeviceType (name)
        , devices_ (std::move (devices))
        , separate_ (separateInputsAndOutputs)
    {
    }

    void scanForDevices() override { ++scans; }

    // Inputs and outputs share one list in spec order, whatever channels a device has.
    juce::StringArray getDeviceNames (bool) const override
    {
        juce::StringArray names;

        for (const auto& device : devices_)
            names.add (device.name);

        return names;
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        // Matches by name, and gives -1 for a null or unlisted device.
        return device == nullptr ? -1 : getDeviceNames (false).indexOf (device->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return separate_; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        // The output name wins when both are given, so a differing input name is ignored. The
        // caller owns the returned device, which has its own copy of the spec; an unknown name
        // gives null.
        const auto& wanted = outputName.isNotEmpty() ? outputName : inputName;

        for (const auto& device : devices_)
            if (device.name == wanted)
                return new FakeDevice (device, getTypeName(), opens);

        return nullptr;
    }

    // Total of open() calls over all devices made by this type, so it carries on counting when a
    // device is replaced.
    int opens = 0;
    int scans = 0;

private:
    std::vector<FakeDeviceSpec> devices_;
    bool separate_;
};
} // namespace klavortest
