// The unit that builds the project's precompiled header (src/core/JuceHeaders.h); it defines nothing.
