#pragma once

#include "core/FilePathProvider.h"
#include "core/LibraryFilePath.h"
#include "state/SimpleStateModel.h"
#include "state/ValueAdapter.h"

/** The state leaf naming one content file (a noise source, an impulse response) by its path text. In documents it is
    a plain text leaf. As a value adapter it offers its provider's indexed entries as steps: step 0 is no file (the
    empty path), step i the entry with index i - 1. The provider is attached by the file path environment when the
    tree is bound; until then the adapter reads as one step (no file). Thread of its tree's domain. */
class FileStateModel : public SimpleStateModel<juce::String>, public ValueAdapter
{
public:
    /** Type bit of file-path leaves. */
    static constexpr std::uint32_t filePathFlag = 0x800000;

    FileStateModel (const juce::String& initialPath, juce::String providerId)
        : SimpleStateModel<juce::String> (initialPath)
        , m_providerId (std::move (providerId))
    {
    }

    std::uint32_t getTypeFlags() const override { return filePathFlag; }

    const juce::String& getProviderId() const noexcept { return m_providerId; }
    FilePathProvider* getProvider() const noexcept { return m_provider; }

    /** The file the held path names inside a source's folder, or nothing when the path is absolute, climbs out
        with ".." or otherwise leaves the folder. The path itself is kept verbatim. */
    std::optional<juce::File> resolveInside (const juce::File& folder) const
    {
        return LibraryFilePath::resolveInside (folder, getValue());
    }
    void setProvider (FilePathProvider* provider) noexcept { m_provider = provider; }

    int getValueType() const override { return 2; }
    std::unique_ptr<StateListener> createValueAdapterListener (bool callNow, ValueAdapterFunction function) override;
    int getNumChoices() const override;
    float getDefaultNormalised() const override;
    float getValueNormalised() const override;
    void setValueNormalised (StateUpdateContext context, float value) override;
    juce::String getTextForNormalised (float value) const override;
    int getDefaultIndex() const override { return 1; }
    int getValueIndex() const override;
    void setValueIndex (int index, StateUpdateContext context) override;
    int getNextIndex() const override;
    int getPreviousIndex() const override;
    juce::String getTextForIndex (int index) const override;
    void beginGesture() override {}
    void endGesture() override {}
    juce::String getValueText() const override { return getTextForIndex (getValueIndex()); }
    StateModel& getStateModel() override { return *this; }

private:
    int indexForNormalised (float value) const;

    FilePathProvider* m_provider = nullptr;
    juce::String m_providerId;
};
