#pragma once

#include <juce_core/juce_core.h>

namespace orvant
{

/** The anonymous, stable device fingerprint sent with every announcement request: the SHA-256
    of a product-specific salt and the machine's identifier, as 64 hex digits. The identifier
    itself never leaves the machine, and the salt keeps the value useless to other products. */
namespace DeviceFingerprint
{
    /** The fingerprint of a given machine identifier. */
    juce::String fromMachineIdentifier (const juce::String& machineIdentifier);

    /** This machine's fingerprint, worked out once per process. */
    juce::String forThisMachine();
}

} // namespace orvant
