#include "document/PresetBankFile.h"

namespace PresetBankFile
{
juce::MemoryBlock wrapDocument (const juce::MemoryBlock& document)
{
    juce::MemoryOutputStream out;
    const auto documentSize = (int) document.getSize();
    out.write ("CcnK", 4);
    out.writeIntBigEndian (headerSize - 8 + documentSize);
    out.write ("FBCh", 4);
    out.writeIntBigEndian (2);
    out.writeIntBigEndian (JucePlugin_PluginCode);
    out.writeIntBigEndian (JucePlugin_VersionCode);
    out.writeIntBigEndian (1);
    out.writeRepeatedByte (0, 128);
    out.writeIntBigEndian (documentSize);
    jassert ((int) out.getDataSize() == headerSize);
    out.write (document.getData(), document.getSize());
    return out.getMemoryBlock();
}
} // namespace PresetBankFile
