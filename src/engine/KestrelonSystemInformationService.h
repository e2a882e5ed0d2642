#pragma once

#include "engine/SystemInformationService.h"

/** The product's system report, registered as "SystemInformationService": the generic report, to which this
    product adds no lines of its own. Message thread. */
class KestrelonSystemInformationService final : public SystemInformationService
{
public:
    using SystemInformationService::SystemInformationService;

    void addProductInformation (juce::ValueTree& pluginSection) override;
};
