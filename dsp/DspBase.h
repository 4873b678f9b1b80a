#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

// The object model every signal-processing class of the preamp belongs to.
// Slots are virtual and their order is part of the interface: containers
// forward lifecycle calls member by member, in declaration order.
class DspBase
{
public:
    virtual ~DspBase() = default;

    virtual void setSampleRate (float fs);
    virtual float getSampleRate() const;
    virtual const char* getName() const;
    virtual void initialise();
    virtual void clearState();
    virtual void reset();
    virtual void setDefaults();
    virtual void update();

protected:
    DspBase() = default;
    DspBase (const DspBase&) = default;
    DspBase& operator= (const DspBase&) = default;

    float sampleRate_ = 44100.0f;
    const char* name_ = nullptr;
};

// A block object: processes float buffers in place.
class FxModuleBase : public DspBase
{
public:
    FxModuleBase();

    virtual void processStereo (float* left, float* right, int n) = 0;
    virtual void processMono (float* samples, int n) = 0;
};

// A per-sample object on doubles.
class ModuleBase : public DspBase
{
public:
    ModuleBase();

    virtual void processStereoSample (double* left, double* right) = 0;
    virtual void processMonoSample (double* sample) = 0;
};

// A block object with numbered parameters normalised 0 to 1, a block size
// and scratch buffers.
class FxBase : public FxModuleBase
{
public:
    virtual void setParameter (int index, float value) = 0;
    virtual void parameterChanged (int index) = 0;
    virtual float getParameterDefault (int index) = 0;
    virtual float getParameter (int index) const;
    virtual float* getParameterValues();
    virtual const char* getParameterName (int index) = 0;
    virtual int getNumParameters() const;
    virtual void setBlockSize (int n, bool reallocate) = 0;
    virtual int getBlockSize() const;
    virtual void allocateBuffers (int n, bool reallocate) = 0;
    virtual void setAuxValue (float value);
    virtual float getAuxValue() const;
    virtual void applyAllParameters() = 0;

protected:
    float* parameterValues_ = nullptr;
    int numParameters_ = 0;
    int blockSize_ = 0;
    float auxValue_ = 120.0f;
};

// Base of the module the audio processor talks to.
class ModuleModel
    : public FxBase
    , public juce::ActionBroadcaster
{
public:
    ModuleModel();

    void processStereo (float* left, float* right, int n) override;
    void processMono (float* samples, int n) override;

    virtual void setChannelMode (int mode);
    virtual int getChannelMode() const;
    virtual void setModeOption (int option);
    virtual int getModeOption() const;
    virtual bool supportsOption() const;
    virtual void setOptionA (int value);
    virtual int getOptionA() const;
    virtual void setOptionB (int value);
    virtual int getOptionB() const;
    virtual bool isFlagged() const;
    virtual void raiseFlag();
    virtual void lowerFlag();
    virtual void processChannels (float* first, float* second, int n);

private:
    bool flag_ = false;
    int optionA_ = 0;
    int optionB_ = 0;

protected:
    int channelMode_ = 1;

private:
    int modeOption_ = 1;
};

// Separate minimal root for small per-sample objects without a name.
class CommonBase
{
public:
    virtual ~CommonBase() = default;

    virtual void setSampleRate (float fs);
    virtual void setDefaults();
    virtual void processStereoSample (double* left, double* right) = 0;
    virtual void processMonoSample (double* sample) = 0;

protected:
    CommonBase() = default;

    float sampleRate_ = 44100.0f;
};
