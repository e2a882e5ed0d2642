#include "document/LegacyBankStateLoader.h"

#include "document/PluginStateTransmitter.h"
#include "document/migration/LegacyBankState.h"

#include <algorithm>

LegacyBankStateLoader::LegacyBankStateLoader (PluginStateTransmitter& transmitter,
                                              const AbstractDocumentConverterWrapper& converter)
    : m_transmitter (&transmitter)
    , m_converter (&converter)
{
}

bool LegacyBankStateLoader::canLoad (const Source& source) const
{
    return source.size > 0 && LegacyBank::mayBeLegacy (source.data, (size_t) source.size);
}

PluginStateLoader::Result LegacyBankStateLoader::load (const Source& source)
{
    LegacyBankState bank;
    // The reason a program is refused is for developers (the migrate tool prints it); the user is told that the
    // preset's data is damaged.
    if (LegacyBank::readRecord (source.data, (size_t) std::max (0, source.size), bank, m_converter).isNotEmpty())
        return m_transmitter->damaged();
    return m_transmitter->decodeLegacyBank (bank, source);
}
