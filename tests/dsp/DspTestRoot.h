#pragma once

#include "core/ServiceProvider.h"
#include "dsp/AudioNode.h"

/** The first node of a tree of test nodes, over an empty service registry: the parent
    that nodes built in a test hang from. */
inline const AudioNode* testRoot()
{
    struct Tree
    {
        ServiceProvider services;
        AudioNode root{ services };
    };
    static Tree tree;
    return &tree.root;
}
