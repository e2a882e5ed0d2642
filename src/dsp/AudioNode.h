#pragma once

/** Base of every object that takes part in audio processing.

    A node is built on the message thread with its parent (null for the first node
    of a tree) and is used only by the audio thread afterwards. A node owns the
    child nodes it creates (as members) and destroys them with itself.
*/
class AudioNode
{
public:
    explicit AudioNode (const AudioNode* parent) noexcept
        : m_parent (parent)
    {
    }

    virtual ~AudioNode() = default;

    AudioNode (const AudioNode&) = delete;
    AudioNode& operator= (const AudioNode&) = delete;

    const AudioNode* getParent() const noexcept { return m_parent; }

private:
    const AudioNode* m_parent = nullptr;
};
