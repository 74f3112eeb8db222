#pragma once

#include "core/PluginProcessor.h"
#include "core/ProgramChoice.h"
#include "MessageLoop.h"

/** Parameter access the way a host does it: by id, in the parameter's own units. */
namespace ProcessorParameters
{
    inline void set (orvant::ORVANTAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.getAPVTS().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    inline float raw (orvant::ORVANTAudioProcessor& processor, const char* id)
    {
        return processor.getAPVTS().getRawParameterValue (id)->load();
    }

    /** A host's choice of a program, and the moment it takes to reach the parameters. */
    inline void chooseProgram (orvant::ORVANTAudioProcessor& processor, int index)
    {
        processor.setCurrentProgram (index);
        MessageLoop::runFor (2 * orvant::ProgramChoice::restoreWindowMs);
    }
}
