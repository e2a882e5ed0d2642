#pragma once

/** While one lives on a thread, a child process that JUCE's code (or any code of this module) would start there with
    fork() is refused: the call fails as when the system has no room for another process (EAGAIN), and JUCE's
    ChildProcess reports that it did not start.

    JUCE's Linux desktop asks `gsettings` for the theme and the display scale when the display names none (no settings
    manager, or no display). A fork copies the host's page tables and write-protects every private page of the whole
    process, so that every other plug-in's and track's audio thread faults once on each page it writes next; and the
    child writes a `dconf` folder into the user's cache. The desktop is made inside one of these: without an answer JUCE
    takes the light theme (the editor draws its own) and the scale from the display's resolution.

    Works through the linker's `--wrap=fork`, which every program and module linking the system library takes. Any
    thread; nests. */
class ChildProcessRefusal
{
public:
    ChildProcessRefusal() noexcept;
    ~ChildProcessRefusal();

    ChildProcessRefusal (const ChildProcessRefusal&) = delete;
    ChildProcessRefusal& operator= (const ChildProcessRefusal&) = delete;
};
