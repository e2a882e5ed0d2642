#pragma once

#include "core/JuceHeaders.h"

namespace TestSupport
{
/** Another process doing the product's work for a test, started from the test's own executable: a fork of the test
    process would copy locks that threads of the parent (JUCE's timer, the sanitizer's) may hold at that moment, and
    wait on them for ever. A test file registers a role with `ChildRoleRegistration`; `startChildRole` runs the
    executable again with "--child-role=NAME" and the arguments, and the test main runs the role instead of the tests
    (JUCE initialised, the process's own private folders) and exits with what it returns. */
using ChildRole = int (*) (const juce::StringArray& arguments);

struct ChildRoleRegistration
{
    ChildRoleRegistration (const char* name, ChildRole role);
};

/** Starts this executable in the role; false when it did not start. */
bool startChildRole (juce::ChildProcess& process, const char* name, const juce::StringArray& arguments);

/** The exit code of the role named by "--child-role=NAME" in the command line, or -1 when there is none; called by the
    test main. An unknown role exits with 2. */
int runChildRoleIfAsked (int argc, char** argv);
} // namespace TestSupport
