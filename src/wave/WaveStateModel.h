#pragma once

#include "core/JuceHeaders.h"
#include "state/StateModel.h"
#include "state/StateModelTreeLoggingRoot.h"
#include "wave/DirectWaveStateModelModifier.h"

#include <memory>
#include <vector>

class TypeDescriptor;

/** A drawn wave as a state model: the closed modulation curve of one lane over one period, also the
    content of every user, favourite and factory wave.

    The content lives in an immutable value record (Data: the points ordered by x, and the wave
    editor's selection) held through a shared pointer; every change builds a new record that shares
    the unchanged points and installs it in place of the old one. Records and points are never
    changed after installation, so the message side, the audio side and modifications in flight
    may hold the same ones without locks. A point's address identifies it for as long as a record
    holds it. Each wave keeps an undo log of its own (at most 100 steps).

    Saved in the state document as "WaveStateModel" with one "points" enumeration of "Point"
    elements ("x" int, "y" float, "factor" int); the selection is never saved.
    The model's fields belong to the thread of its side; records may be read from any thread.
*/
class WaveStateModel : public StateModel, public StateModelTreeLoggingRootBase
{
public:
    using Points = std::vector<std::shared_ptr<WavePoint>>;

    /** The wave's value record; never changed once installed in a model. */
    class Data
    {
    public:
        Data() = default;
        Data (Points p, std::shared_ptr<WaveSelectionData> s)
            : points (std::move (p))
            , selection (std::move (s))
        {
        }
        virtual ~Data() = default;

        /** Ordered by x; points of equal x keep the order in which they were placed. */
        Points points;

        /** The editor's selection; empty when there is none. */
        std::shared_ptr<WaveSelectionData> selection;
    };

    /** The undo depth of a wave's own log. */
    static constexpr int logLimit = 100;

    /** The most points a wave read from a document, a file or a resource may hold. */
    static constexpr int maxPoints = 500;

    /** A wave with an empty record: no points, no selection. */
    WaveStateModel();

    /** A wave holding the given record (shared, not copied). */
    explicit WaveStateModel (std::shared_ptr<const Data> data);

    ~WaveStateModel() override;

    static std::unique_ptr<WaveStateModel> createWithData (std::shared_ptr<const Data> data);
    static std::unique_ptr<WaveStateModel> createEmpty();

    StateModelModifier* getDirectModifier() override { return &m_directModifier; }
    StateModelModifier* createModificationModifier (const ModificationModifierSetup& setup) override;

    /** A new, detached wave that shares this wave's record. */
    StateModel* clone() const override;
    const TypeDescriptor& getTypeDescriptor() const override;

    /** The wave's type descriptor, built once per process. */
    static const TypeDescriptor& getStaticDescriptor();

    int getLogLimit() const noexcept { return logLimit; }

    /** The wave keeps an undo log of its own, logLimit steps deep. */
    int getUndoDepth (int) const override { return logLimit; }

    /** The current modifier, through which everyone but the modifiers themselves changes the wave. */
    WaveStateModelModifier& getWaveModifier() const;

    /** The current point list, valid until the next change; keep the shared points to hold them longer. */
    const Points& getPoints() const noexcept { return m_data->points; }

    /** The current record. */
    const std::shared_ptr<const Data>& getData() const noexcept { return m_data; }

    /** The points' values in the wave's order. */
    std::vector<WavePoint> getPointValues() const;

    /** Installs a record. The replaced record goes to the disposer of the current modifier's zone.
        Low level: does not notify (the modifiers do).
    */
    void setData (std::shared_ptr<const Data> data);

    /** Sorts the list by x (stable) and installs it with the current selection. Does not notify. */
    void setPoints (Points points);

    /** New points with the given values, installed with setPoints. Used by the type descriptor. */
    void setPointValues (std::vector<WavePoint> values);

    /** The wave JSON object of the current points. */
    juce::var toJson() const;

    /** Replaces the file with the wave JSON text; false when it could not be replaced. */
    bool writeJsonFile (const juce::File& file) const;

    /** A new wave from a parsed wave JSON object; empty when the object is not a wave. */
    static std::unique_ptr<WaveStateModel> fromJson (const juce::var& json, juce::StringArray* messages = nullptr);

    /** A new wave from wave JSON text; empty when the text is not valid JSON or not a wave. */
    static std::unique_ptr<WaveStateModel> fromJsonText (const juce::String& text,
                                                         juce::StringArray* messages = nullptr);

    /** Decodes one stored wave from the stream's position into `wave`: a zlib stream of one binary value tree of a
        wave, or wave JSON text (the form the factory waves are embedded in). This is the one road by which every
        reader of a factory wave gets its points. A stream without a readable wave leaves the wave unchanged;
        decoded points are checked like every wave read from outside.
    */
    static void loadCompressed (WaveStateModel& wave, juce::InputStream& source);

    /** The compressed form of a wave, as loadCompressed reads it. */
    static juce::MemoryBlock saveCompressed (const WaveStateModel& wave);

private:
    DirectWaveStateModelModifier m_directModifier{ *this };
    std::shared_ptr<const Data> m_data;

    JUCE_DECLARE_NON_COPYABLE (WaveStateModel)
};
