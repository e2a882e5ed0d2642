#pragma once

#include "resources/BinaryObject.h"

/** The embedded resources that are neither factory waves (FactoryWaveResources) nor art: the quick-preset banks,
    the built-in impulse response and the internal texts file. Each is one record that code names directly; the
    build defines them from resources/resources.txt. Any thread: immutable once the image is loaded. */
namespace Resources
{
/** Bank of the "Init" quick preset of every module: a complete state with the modules' initial settings. */
extern const BinaryObject DefaultFlexers_fxb;
/** Bank of the Time module's second quick preset. */
extern const BinaryObject quick_preset_time_fxb;
/** Bank of the Reverb module's "Send" quick preset. */
extern const BinaryObject quick_preset_reverb_send_fxb;
/** Bank of the Volume module's "Sidechain" quick preset. */
extern const BinaryObject quick_preset_volume_sidechain_fxb;
/** Bank of the Volume module's "Trim" quick preset. */
extern const BinaryObject quick_preset_volume_trim_fxb;
/** The built-in stereo hall impulse response, a WAV file. */
extern const BinaryObject ir_standard_hall_1_wav;
/** The factory library: a zip archive with "presets.db" and the presets' data files in the library folder's
    layout (tools/presets/MakeFactoryLibrary.cpp). */
extern const BinaryObject presets_zip;
/** The internal texts file, UTF-8. */
extern const BinaryObject texts_txt;
} // namespace Resources
