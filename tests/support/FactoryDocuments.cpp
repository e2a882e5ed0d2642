#include "FactoryDocuments.h"

#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

namespace FactoryDocuments
{
const std::vector<Document>& all()
{
    static const std::vector<Document> documents = []
    {
        std::vector<Document> made;
        ProductTestInstance instance;
        auto& manager = *instance.processor->getServiceProvider().getService<PresetManager> (ServiceDomain::shared);
        const auto rows = RowsCollector<Preset>::collect (manager.getDatabaseController().getPresets(),
                                                          DatabaseBasicFilterFactory::noFilter(),
                                                          0,
                                                          1000);
        if (! rows.hasValue())
            return made;
        for (const auto& row : rows.getValue())
        {
            if (row.author != "Brellinox" && row.name != "Init")
                continue;
            if (! manager.loadPreset (row.hash, PackFilter{}))
            {
                ADD_FAILURE() << "the factory preset " << row.name << " did not load";
                continue;
            }
            Document document{ row.name, {} };
            instance.processor->getStateInformation (document.state);
            made.push_back (std::move (document));
        }
        // "Init" first, the others in the library's order.
        std::stable_partition (made.begin(), made.end(), [] (const Document& d) { return d.name == "Init"; });
        return made;
    }();
    return documents;
}

const Document& named (const juce::String& name)
{
    for (const auto& document : all())
        if (document.name == name)
            return document;
    ADD_FAILURE() << "no factory document named " << name;
    static const Document none;
    return none;
}
} // namespace FactoryDocuments
