#pragma once

// The one way the system's code includes JUCE. Precompiled for every unit of the
// system library, the tests and the tools, so it holds only the modules that many
// units use: the few units that need OpenGL include juce_opengl themselves. The
// precompiled header's cost grows with its size (writing it, and every unit that
// loads it), so a module joins it only when units across the system use it.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
