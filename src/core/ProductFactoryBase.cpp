#include "core/ProductFactoryBase.h"

ProductFactoryBase::ProductFactoryBase (ProductInfo productInfo)
    : m_productInfo (std::move (productInfo))
{
}

ProductFactoryBase::~ProductFactoryBase()
{
    m_busesProperties.reset();

    // Services still registered may use the factory while they go: clear them while it is whole.
    if (isLastHandle())
    {
        clearDomain (ServiceDomain::editor);
        clearDomain (ServiceDomain::message);
        clearDomain (ServiceDomain::audio);
        clearDomain (ServiceDomain::shared);
    }
}

BusesProperties ProductFactoryBase::createBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

const BusesProperties& ProductFactoryBase::getBusesProperties()
{
    if (m_busesProperties == nullptr)
        m_busesProperties = std::make_unique<BusesProperties> (createBusesProperties());

    return *m_busesProperties;
}

void ProductFactoryBase::registerItself()
{
    addExternalService (ServiceDomain::shared, getServiceIdentifier(), static_cast<Service*> (this));
}
