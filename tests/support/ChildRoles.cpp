#include "support/ChildRoles.h"

#include <map>
#include <string>

namespace
{
constexpr const char* roleOption = "--child-role=";

std::map<std::string, TestSupport::ChildRole>& roles()
{
    static std::map<std::string, TestSupport::ChildRole> registered;
    return registered;
}
} // namespace

namespace TestSupport
{
ChildRoleRegistration::ChildRoleRegistration (const char* name, ChildRole role)
{
    roles()[name] = role;
}

bool startChildRole (juce::ChildProcess& process, const char* name, const juce::StringArray& arguments)
{
    juce::StringArray command (
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    command.add (juce::String (roleOption) + name);
    command.addArray (arguments);
    return process.start (command, 0);
}

int runChildRoleIfAsked (int argc, char** argv)
{
    if (argc < 2 || ! juce::String (argv[1]).startsWith (roleOption))
        return -1;
    const auto name = juce::String (argv[1]).fromFirstOccurrenceOf (roleOption, false, false).toStdString();
    const auto found = roles().find (name);
    if (found == roles().end())
        return 2;
    juce::StringArray arguments;
    for (int i = 2; i < argc; ++i)
        arguments.add (argv[i]);
    return found->second (arguments);
}
} // namespace TestSupport
