#include "wave/WaveStateModel.h"

#include "state/ClassDescriptor.h"
#include "state/SequenceDescriptors.h"
#include "state/ValueTreeCodec.h"
#include "state/ZoneContext.h"
#include "tables/WaveIdentifiers.h"
#include "wave/WaveJson.h"
#include "wave/WavePointChecks.h"
#include "wave/WavePointDescriptor.h"
#include "wave/WaveStateModelModificationModifier.h"

#include <algorithm>

namespace
{
bool byPosition (const std::shared_ptr<WavePoint>& a, const std::shared_ptr<WavePoint>& b)
{
    return a->x < b->x;
}

/** The "points" member: reads and writes the wave through its point values, and checks what a
    decoder hands back before the wave takes it (see WavePointChecks).
*/
class PointsMember final : public AbstractMember
{
public:
    PointsMember (const TypeDescriptor& type, const ComplexTypeDescriptor* owner)
        : AbstractMember (WaveIdentifiers::getPointsKey(), &type, owner)
    {
    }

    void visit (ValueVisitor& visitor, void* object) const override
    {
        auto& wave = *static_cast<WaveStateModel*> (m_caster (object));
        auto values = wave.getPointValues();
        visitor.visitMember (*this, &values);

        if (visitor.readsAndWrites() || visitor.writesValues())
        {
            for (const auto& message : WavePointChecks::repair (values))
                visitor.reportUnusableValue (message);

            wave.setPointValues (std::move (values));
        }
    }

    void* getValue (void*) const override { return nullptr; }
};

class WaveDescriptor final : public ClassDescriptor<WaveStateModel>
{
public:
    WaveDescriptor()
        : ClassDescriptor<WaveStateModel> (WaveIdentifiers::getWaveTypeName().toString())
    {
        registerMember (adoptMember (std::make_unique<PointsMember> (m_pointList, this)));
    }

private:
    StlContainerDescriptor<std::vector<WavePoint>> m_pointList;
};
} // namespace

//==============================================================================
WaveStateModel::WaveStateModel()
    : WaveStateModel (std::make_shared<const Data>())
{
}

WaveStateModel::WaveStateModel (std::shared_ptr<const Data> data)
    : m_data (std::move (data))
{
    if (m_data == nullptr)
        m_data = std::make_shared<const Data>();

    setDirectModifier (&m_directModifier);
}

WaveStateModel::~WaveStateModel() = default;

std::unique_ptr<WaveStateModel> WaveStateModel::createWithData (std::shared_ptr<const Data> data)
{
    return std::make_unique<WaveStateModel> (std::move (data));
}

std::unique_ptr<WaveStateModel> WaveStateModel::createEmpty()
{
    return std::make_unique<WaveStateModel>();
}

StateModelModifier* WaveStateModel::createModificationModifier (const ModificationModifierSetup& setup)
{
    return new WaveStateModelModificationModifier (*this, setup);
}

StateModel* WaveStateModel::clone() const
{
    return new WaveStateModel (m_data);
}

const TypeDescriptor& WaveStateModel::getTypeDescriptor() const
{
    return getStaticDescriptor();
}

const TypeDescriptor& WaveStateModel::getStaticDescriptor()
{
    static const WaveDescriptor descriptor;
    return descriptor;
}

WaveStateModelModifier& WaveStateModel::getWaveModifier() const
{
    // A wave only ever has wave modifiers: its direct one or the recording one it made.
    return *static_cast<WaveStateModelModifier*> (getCurrentModifier());
}

std::vector<WavePoint> WaveStateModel::getPointValues() const
{
    std::vector<WavePoint> values;
    values.reserve (m_data->points.size());

    for (const auto& point : m_data->points)
        values.push_back (*point);

    return values;
}

void WaveStateModel::setData (std::shared_ptr<const Data> data)
{
    auto* zone = getCurrentModifier()->getZoneContext();
    auto old = std::move (m_data);
    m_data = data != nullptr ? std::move (data) : std::make_shared<const Data>();

    // The zone decides when the old record is released (at once outside any environment).
    if (old != nullptr)
        zone->getDisposer().disposeShared (std::const_pointer_cast<Data> (std::move (old)));
}

void WaveStateModel::setPoints (Points points)
{
    std::stable_sort (points.begin(), points.end(), byPosition);
    setData (std::make_shared<const Data> (std::move (points), m_data->selection));
}

void WaveStateModel::setPointValues (std::vector<WavePoint> values)
{
    Points points;
    points.reserve (values.size());

    for (const auto& value : values)
        points.push_back (std::make_shared<WavePoint> (value));

    setPoints (std::move (points));
}

//==============================================================================
juce::var WaveStateModel::toJson() const
{
    return WaveJson::toJson (getPointValues());
}

bool WaveStateModel::writeJsonFile (const juce::File& file) const
{
    return WaveJson::writeJsonFile (getPointValues(), file);
}

namespace
{
/** A new wave of the points a wave text gave, through the checks every wave read from outside passes. */
std::unique_ptr<WaveStateModel> waveOfReadPoints (std::optional<std::vector<WavePoint>> values)
{
    if (! values)
        return {};

    // The read points are ordered by x, points of equal x in the order read: the wave keeps that order, each point
    // after all others of equal x, as if they were placed one after the other.
    WaveStateModel scratch;
    scratch.setPointValues (std::move (*values));

    auto wave = WaveStateModel::createEmpty();
    StateUpdateContext context;
    wave->getCurrentModifier()->assign (scratch, context);
    return wave;
}
} // namespace

std::unique_ptr<WaveStateModel> WaveStateModel::fromJson (const juce::var& json, juce::StringArray* messages)
{
    return waveOfReadPoints (WaveJson::fromJson (json, messages));
}

std::unique_ptr<WaveStateModel> WaveStateModel::fromJsonText (const juce::String& text, juce::StringArray* messages)
{
    return waveOfReadPoints (WaveJson::fromJsonText (text, messages));
}

void WaveStateModel::loadCompressed (WaveStateModel& wave, juce::InputStream& source)
{
    // The embedded factory waves are wave JSON text (see README.md): a stream that starts like JSON is read as such.
    const auto start = source.getPosition();
    char first = 0;
    while (source.read (&first, 1) == 1 && juce::CharacterFunctions::isWhitespace (first))
        ;
    source.setPosition (start);
    if (first == '{')
    {
        if (auto decoded = fromJsonText (source.readEntireStreamAsString()))
        {
            StateUpdateContext context;
            wave.getCurrentModifier()->assign (*decoded, context);
        }
        return;
    }

    juce::GZIPDecompressorInputStream inflated (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    const auto tree = juce::ValueTree::readFromStream (inflated);

    if (! tree.isValid())
        return;

    ValueTreeTranscoderSettings settings;
    ValueTreeDecoder decoder (settings);
    decoder.decode (tree, wave);
}

juce::MemoryBlock WaveStateModel::saveCompressed (const WaveStateModel& wave)
{
    ValueTreeTranscoderSettings settings;
    ValueTreeEncoder encoder (settings);
    const auto tree = encoder.encode (const_cast<WaveStateModel&> (wave));

    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        juce::GZIPCompressorOutputStream deflated (out);
        tree.writeToStream (deflated);
    }
    return block;
}
