#pragma once

#include "core/JuceHeaders.h"

/** The file form of a preset as the plug-in writes it and as its quick-preset banks are embedded: the 160-byte
    fxBank opaque-chunk header ("CcnK", byte size, "FBCh", version 2, plug-in code, plug-in version, one program,
    128 reserved bytes, chunk size; numbers big-endian), then one state document. Readers skip the header without
    looking at it. Any thread. */
namespace PresetBankFile
{
inline constexpr int headerSize = 160;

/** The header followed by the document bytes. */
juce::MemoryBlock wrapDocument (const juce::MemoryBlock& document);
} // namespace PresetBankFile
