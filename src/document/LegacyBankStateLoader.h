#pragma once

#include "document/PluginStateLoader.h"

class AbstractDocumentConverterWrapper;
class PluginStateTransmitter;

/** The loader of programs of legacy banks: a program record or a bare program chunk of any known legacy layout. It is
    the transmitter's last loader, so it only sees bytes that no current format claimed. A load upgrades the program
    to the latest legacy layout through the converter and has the transmitter turn it into a version "14" document,
    then upgrade and decode that into a fresh state. Thread of the transmitter's load road. */
class LegacyBankStateLoader final : public PluginStateLoader
{
public:
    LegacyBankStateLoader (PluginStateTransmitter& transmitter, const AbstractDocumentConverterWrapper& converter);

    /** True when the first int32 (signed, little-endian) is not above the latest legacy version; nothing else is
        checked here. */
    bool canLoad (const Source& source) const override;
    /** Reads the record or chunk (sizes and versions checked first) and decodes it; a failure carries one error. */
    Result load (const Source& source) override;

private:
    PluginStateTransmitter* m_transmitter;
    const AbstractDocumentConverterWrapper* m_converter;
};
