/*
 * Supplies the default behaviour of the processing classes: setters store a value and recompute
 * nothing, and the lifecycle hooks are empty until a derived class overrides them. initialise()
 * and reset() reach those hooks through virtual calls, so an override takes part without replacing
 * its caller. processChannels() picks the mono or stereo routine from the channel mode.
 */
#include "dsp/DspBase.h"

#include <algorithm>

void DspBase::setSampleRate (float fs) { sampleRate_ = fs; }
float DspBase::getSampleRate() const { return sampleRate_; }
const char* DspBase::getName() const { return name_ != nullptr ? name_ : ""; }

void DspBase::initialise()
{
    clearState();
    setDefaults();
}

void DspBase::clearState() {}
void DspBase::reset() { clearState(); }
void DspBase::setDefaults() {}
void DspBase::update() {}

FxModuleBase::FxModuleBase()
{
    sampleRate_ = 44100.0f;
    name_ = "FxModuleBase";
}

ModuleBase::ModuleBase()
{
    sampleRate_ = 44100.0f;
    name_ = "ModuleBase";
}

// Gives 0 while no value array is attached; with one, the caller must keep index inside it.
float FxBase::getParameter (int index) const { return parameterValues_ != nullptr ? parameterValues_[index] : 0.0f; }

float* FxBase::getParameterValues() { return parameterValues_; }
int FxBase::getNumParameters() const { return numParameters_; }
int FxBase::getBlockSize() const { return blockSize_; }
void FxBase::setAuxValue (float value) { auxValue_ = value; }
float FxBase::getAuxValue() const { return auxValue_; }

ModuleModel::ModuleModel()
{
    sampleRate_ = 44100.0f;
    name_ = "ModuleModel";
}

// Processing is in place, so an empty body passes the input through unchanged.
void ModuleModel::processStereo (float*, float*, int) {}
void ModuleModel::processMono (float*, int) {}

void ModuleModel::setChannelMode (int mode) { channelMode_ = mode; }
int ModuleModel::getChannelMode() const { return channelMode_; }
void ModuleModel::setModeOption (int option) { modeOption_ = option; }
int ModuleModel::getModeOption() const { return modeOption_; }
bool ModuleModel::supportsOption() const { return false; }
void ModuleModel::setOptionA (int value) { optionA_ = value; }
int ModuleModel::getOptionA() const { return optionA_; }
void ModuleModel::setOptionB (int value) { optionB_ = value; }
int ModuleModel::getOptionB() const { return optionB_; }
bool ModuleModel::isFlagged() const { return flag_; }
void ModuleModel::raiseFlag() { flag_ = true; }
void ModuleModel::lowerFlag() { flag_ = false; }

// Mode 1 processes first alone and copies the result over second, so the input in second is lost.
// Mode 2 needs both buffers valid for n samples; other modes leave both untouched.
void ModuleModel::processChannels (float* first, float* second, int n)
{
    switch (getChannelMode())
    {
        case 1:
            processMono (first, n);
            std::copy (first, first + n, second);
            break;
        case 2:
            processStereo (first, second, n);
            break;
        default:
            break;
    }
}

void CommonBase::setSampleRate (float fs) { sampleRate_ = fs; }
void CommonBase::setDefaults() {}
