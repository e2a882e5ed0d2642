#pragma once

#include "StateTestTypes.h"
#include "support/state/LinkedStateTrees.h"

#include "state/StateModelTreeLoggingRoot.h"

#include <climits>

/** A sub-tree that keeps an undo log of 100 steps, as a drawn wave does. */
class LoggedWave : public StateModelTreeLoggingRoot<ComplexStateModel>
{
public:
    FloatState level{ 0.0f };
    IntState<INT_MAX> points{ 0 };

    int getUndoDepth (int) const override { return 100; }

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<LoggedWave, ComplexStateModelDescriptor<LoggedWave>> ("Wave")
                .withMember ("level", &LoggedWave::level)
                .withMember ("points", &LoggedWave::points));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new LoggedWave(); }
};

/** A small document root: a dirty flag, a logged wave, plain values and values that never make it dirty. */
class Document : public ComplexStateModel
{
public:
    BoolState dirty{ false };
    LoggedWave wave;
    FloatState gain{ 0.5f };
    FloatState view{ 0.0f };    // carries NoDirtyFlag
    FloatState scratch{ 0.0f }; // carries TransientFlag
    Section section;

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<Document, ComplexStateModelDescriptor<Document>> ("Document")
                .withMember ("dirty", &Document::dirty)
                .withMember ("wave", &Document::wave)
                .withMember ("gain", &Document::gain)
                .withMember ("view", &Document::view)
                .withFlag (NoDirtyFlag)
                .withMember ("scratch", &Document::scratch)
                .withFlag (TransientFlag)
                .withMember ("section", &Document::section));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new Document(); }
};

/** The message side and the audio side of a test document, joined as a plug-in instance joins them. */
struct TwoDomains : LinkedStateTrees<Document, 64>
{
};
