#pragma once

#include "model/LibraryFilePath.h"
#include "state/SimpleStateModel.h"

/** A text leaf that holds a library path ("1 NOISE/1 Basic/0 Off 0.generated") and names the file path provider
    that resolves it. The path is kept and saved verbatim; it is written to documents as a "string" element.

    The provider's file list is bound from outside (the file path environment); through it the leaf offers the list's
    files as steps: step 0 is a path outside the list, step k the list's entry k - 1. Used by the thread of its
    tree's domain. */
class FileStateModel : public SimpleStateModel<juce::String>
{
public:
    /** Marks file-path leaves in getTypeFlags, so that the file path environment finds them. */
    static constexpr std::uint32_t fileLeafFlag = 1u << 23;

    FileStateModel (const juce::String& initialPath, const juce::String& providerId)
        : SimpleStateModel<juce::String> (initialPath)
        , m_providerId (providerId)
    {
    }

    std::uint32_t getTypeFlags() const override { return fileLeafFlag; }

    const juce::String& getProviderId() const noexcept { return m_providerId; }

    /** The file the held path names inside a source's folder, or nothing when the path is absolute, climbs out
        with ".." or otherwise leaves the folder. */
    std::optional<juce::File> resolveInside (const juce::File& folder) const
    {
        return LibraryFilePath::resolveInside (folder, getValue());
    }

    /** Binds the provider's list of library paths (or unbinds it with null); the list must outlive the binding. */
    void bindFileList (const juce::StringArray* files) noexcept { m_files = files; }
    const juce::StringArray* getFileList() const noexcept { return m_files; }

    /** The number of steps: the bound list's size plus one. */
    int getNumSteps() const noexcept { return (m_files != nullptr ? m_files->size() : 0) + 1; }

    /** 0 when the held path is not in the bound list, otherwise one plus its position. */
    int getStepIndex() const noexcept { return m_files != nullptr ? m_files->indexOf (getValue()) + 1 : 0; }

    /** Stores the path of list entry k - 1, or an empty text for step 0 or a step past the list. */
    void setStepIndex (int step, StateUpdateContext context = {})
    {
        const bool inList = m_files != nullptr && juce::isPositiveAndBelow (step - 1, m_files->size());
        set (inList ? (*m_files)[step - 1] : juce::String(), context);
    }

private:
    juce::String m_providerId;
    const juce::StringArray* m_files = nullptr;
};
