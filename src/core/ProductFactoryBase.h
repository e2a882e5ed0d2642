#pragma once

#include "core/AbstractPreferenceStore.h"
#include "core/JuceHeaders.h"
#include "core/ProductInfo.h"
#include "core/Service.h"
#include "core/ServiceProvider.h"

class AudioProcessorBase;

/** The bus layout description that juce::AudioProcessor's constructor takes (a protected type there). */
struct BusesPropertiesAccess : juce::AudioProcessor
{
    using Properties = juce::AudioProcessor::BusesProperties;
};
using BusesProperties = BusesPropertiesAccess::Properties;

/** The composition root of one plug-in instance: it carries the instance's service registry (it is the
    ServiceProvider every carrier of the instance points to) and the product information, and the product
    adds its own services through its virtual operations, which the base service set-up calls at fixed
    points. Built and destroyed on the thread that creates the processor.
*/
class ProductFactoryBase : public Service, public ServiceProvider
{
public:
    KESTRELON_SERVICE_IDENTIFIER (ProductFactoryBase)

    explicit ProductFactoryBase (ProductInfo productInfo);

    /** Releases the cached bus layout; when no other handle shares the registry, clears the editor,
        message, audio and shared domains in that order, each newest first, while the factory is whole.
    */
    ~ProductFactoryBase() override;

    /** The host bus layout: a stereo "Input" and a stereo "Output", both enabled. */
    virtual BusesProperties createBusesProperties();

    /** The layout, asked for once and kept. */
    const BusesProperties& getBusesProperties();

    virtual const ProductInfo& getProductInfo() const { return m_productInfo; }

    /** The product's own shared services. */
    virtual void createBaseServices() = 0;

    /** The product's audio-domain services. */
    virtual void createAudioServices() = 0;

    /** Registers the product's "Notifications" service in the message domain. */
    virtual void createNotifications() = 0;

    /** The editor domain's services, called by each editor. */
    virtual void createUiServices() = 0;

    /** The editor the host opens; null (the default) when the product has none of its own. Message thread. */
    virtual juce::AudioProcessorEditor* createEditor (AudioProcessorBase&) { return nullptr; }

    /** Called first when the processor goes; does nothing by default. */
    virtual void teardownHook() {}

    /** Where the preferences live: null (the default) for the user's configuration folder. */
    virtual std::shared_ptr<AbstractPreferenceStore> getPreferenceStore() { return {}; }

    /** Registers the factory, without ownership, in the shared domain as "ProductFactoryBase". */
    void registerItself();

private:
    ProductInfo m_productInfo;
    std::unique_ptr<BusesProperties> m_busesProperties;
};
