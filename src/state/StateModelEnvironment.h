#pragma once

#include "core/Service.h"
#include "state/StateModel.h"

#include <set>
#include <vector>

/** Something applied to every model of a tree by an environment walk: installing (parents before children) or
    removing (children before parents). Used on the thread of the tree's domain. */
class StateModelEnvironment
{
public:
    /** What a walk tells the environment about the model being applied. */
    class Context
    {
    public:
        virtual ~Context() = default;
        /** 0 install, 1 remove. */
        virtual int getMode() const = 0;
        /** The parent of the model being applied (null for the root). */
        virtual StateModel* getCurrentModel() const = 0;
        /** The member descriptor through which the model was reached (null for the root and array elements). */
        virtual const AbstractMember* getMemberDescriptor() const = 0;
    };

    static constexpr int install = 0;
    static constexpr int remove = 1;

    virtual ~StateModelEnvironment() = default;
    virtual void apply (StateModel& model, const juce::String& memberName, Context& context) = 0;

    /** Applies the environment to every model of the tree, in install or remove mode. */
    static void walk (StateModel& root, StateModelEnvironment& environment, int mode);
    static void installOn (StateModel& root, StateModelEnvironment& environment) { walk (root, environment, install); }
    static void removeFrom (StateModel& root, StateModelEnvironment& environment) { walk (root, environment, remove); }
};

/** The walk that applies an environment: install applies on enter (pre-order), remove on leave (post-order). */
class StateModelEnvironmentVisitor final : public StateModelVisitor, public StateModelEnvironment::Context
{
public:
    StateModelEnvironmentVisitor (StateModelEnvironment& environment, int mode);

    bool enter (StateModel& model, const juce::String& name, const AbstractMember* descriptor) override;
    void leave (StateModel& model, const juce::String& name, const AbstractMember* descriptor) override;

    int getMode() const override { return m_mode; }
    StateModel* getCurrentModel() const override { return m_path.back(); }
    const AbstractMember* getMemberDescriptor() const override { return m_member; }

private:
    StateModelEnvironment* m_environment;
    int m_mode;
    std::vector<StateModel*> m_path{ nullptr };
    const AbstractMember* m_member = nullptr;
};

/** Applies a list of environments in order (not owned). */
class MultiStateModelEnvironment : public StateModelEnvironment
{
public:
    void add (StateModelEnvironment& environment) { m_environments.push_back (&environment); }

    void apply (StateModel& model, const juce::String& memberName, Context& context) override
    {
        for (auto* environment : m_environments)
            environment->apply (model, memberName, context);
    }

private:
    std::vector<StateModelEnvironment*> m_environments;
};

/** An environment that installs a recording modifier on every model and sets the models' default change kind (2 on
    the audio side, 3 for user edits); removing it restores the direct modifiers and kind 1. */
class StateModelModifierEnvironment : public StateModelEnvironment
{
public:
    explicit StateModelModifierEnvironment (int kind, std::set<int> ids = {})
        : m_kind (kind)
        , m_ids (std::move (ids))
    {
    }

    void apply (StateModel& model, const juce::String& memberName, Context& context) override;

    /** The recording modifier for a model (owned by the model once installed). */
    virtual StateModelModifier*
    createModifier (StateModel& model, const juce::String& memberName, Context& context) = 0;

    int getKind() const noexcept { return m_kind; }
    const std::set<int>& getIds() const noexcept { return m_ids; }

private:
    int m_kind;
    std::set<int> m_ids;
};
