"""The factory wave libraries of every module section: categories, entries, captions.

Each library is a list of categories; a category is (name, [entry, ...]) with exactly
nine entries; an entry is (resource, caption). `resource` is the catalogue's name of
the wave (without ".wave"); `caption` is either a plain text or a Code object, a C++
expression evaluated when the library is built (texts made by a value formatter).

The catalogue names a few waves differently from their resource files; RESOURCE_FILES
maps those names to the files (the only place where the two differ).
"""


class Code:
    """A caption computed in C++ when the library is built."""

    def __init__(self, expression):
        self.expression = expression


A = "ADSR envelope (useful if you set the LFO to 1-Shot mode)"
H1 = " (works best with LFO Length at 1/4 or 1/2)"
H2 = " (works best with LFO Length at 1/4)"
H3 = " (works best at slower LFO Length values)"
D = (" (this wave is especially useful when Time Range is set to very short timings for"
     " vinyl/tape wow/flutter and chorus/flanger effects).")

INF = "-Inf"


def files_of(name):
    return RESOURCE_FILES.get(name, name)


# Catalogue names whose resource file is named differently.
RESOURCE_FILES = {"filter_plimbo_%d" % n: "filter_velmor_%d" % n for n in (0, 1, 2, 4, 5, 6, 7, 8, 9)}


def run(prefix, first, last, text, text_first, suffix=""):
    """Resources prefix<first>..prefix<last>, captioned text<text_first>... in order."""
    return [("%s%d" % (prefix, n), "%s%d%s" % (text, text_first + i, suffix))
            for i, n in enumerate(range(first, last + 1))]


def named(resources, texts):
    assert len(resources) == len(texts)
    return list(zip(resources, texts))


def numbered(resources, text, text_first, suffix=""):
    return [(r, "%s%d%s" % (text, text_first + i, suffix)) for i, r in enumerate(resources)]


def with_refs(refs, categories):
    return [(name, refs + entries) for name, entries in categories]


# --- Pitch -----------------------------------------------------------------------------------

PITCH_BASIC = named(["basics_sine", "basics_sine_full", "basics_ramp_up_edge", "basics_ramp_down_edge",
                     "basics_square_edge", "basics_square_edge_2", "basics_triangle", "basics_adsr"],
                    ["Sine", "Sine-like", "Ramp up", "Ramp down", "Square", "Square", "Triangle", A])


def pitch(section):
    refs = [("flat_center", "Flat")]
    if section == 0:
        cats = [("Basic", PITCH_BASIC),
                ("Glide", run("pitch_glide_", 0, 7, "Glide ", 1)),
                ("Pattern 1", run("pitch_pattern_", 0, 7, "Pattern ", 1)),
                ("Pattern 2", run("pitch_pattern_", 8, 15, "Pattern ", 9)),
                ("Pattern 3", run("pitch_pattern_", 16, 23, "Pattern ", 17)),
                ("Arp", run("pitch_arp_", 0, 7, "Arp ", 1)),
                ("Gentle", run("pitch_gentle_", 0, 7, "Gentle ", 1)),
                ("Extreme", run("pitch_extreme_", 0, 7, "Extreme ", 1))]
    else:
        cats = [("Basic", PITCH_BASIC),
                ("Sweep 1", run("formant_sweep_", 0, 7, "Sweep ", 1)),
                ("Sweep 2", run("formant_sweep_", 8, 15, "Sweep ", 9)),
                ("Pattern", run("formant_pattern_", 0, 7, "Pattern ", 1)),
                ("Synth", run("formant_synth_", 0, 7, "Synth ", 1)),
                ("Drums", run("formant_drums_", 0, 7, "Drums ", 1))]
    return with_refs(refs, cats)


# --- Volume and Shift ------------------------------------------------------------------------

VOLUME_CATEGORIES = [
    ("Basic", named(["basics_sine", "basics_sine_full", "basics_ramp_up", "basics_ramp_down", "basics_square",
                     "basics_triangle", "basics_adsr"],
                    ["Sine", "Sine-like", "Ramp up", "Ramp down", "Square", "Triangle", A])),
    ("Sidechain", run("volume_ducking_", 0, 6, "Sidechain ", 1)),
    ("Trim", run("volume_trimming_", 0, 6, "Trimming ", 1)),
    ("Rhythm 1", run("volume_rhythm_", 0, 6, "Rhythm ", 1)),
    ("Rhythm 2", run("volume_rhythm_", 7, 13, "Rhythm ", 8)),
]


def volume():
    return with_refs([("flat_bottom", INF), ("flat_top", "0dB")], VOLUME_CATEGORIES)


def shift():
    return with_refs([("flat_bottom", "Bottom"), ("flat_top", "Top")], VOLUME_CATEGORIES)


# --- Liquid ----------------------------------------------------------------------------------

def liquid(section):
    ref = Code("frequencyWithUnitToText (0.5f)") if section == 0 else "50%"
    cats = [("Basic", named(["basics_sine", "basics_sine_full", "basics_ramp_up", "basics_ramp_down",
                             "basics_square", "basics_triangle", "basics_adsr", "basics_adsr_flipped"],
                            ["Sine", "Sine-like", "Ramp up", "Ramp down", "Square", "Triangle", A, A])),
            ("Sweep 1", run("liquid_sweep_", 1, 8, "Sweep ", 1)),
            ("Sweep 2", run("liquid_sweep_", 9, 16, "Sweep ", 9)),
            ("Steps", run("liquid_steps_", 1, 8, "Steps ", 1)),
            ("Rhythm", run("liquid_rhythm_", 1, 8, "Rhythm ", 1)),
            ("Creative", run("liquid_creative_", 1, 8, "Creative ", 1))]
    return with_refs([("flat_center", ref)], cats)


# --- Drive -----------------------------------------------------------------------------------

def drive():
    cats = [("Basic", named(["basics_sine", "basics_sine_full", "basics_ramp_up_edge", "basics_ramp_down_edge",
                             "basics_square_edge", "basics_square_edge_2", "basics_triangle", "basics_adsr"],
                            ["Sine", "Sine-like", "Ramp up", "Ramp down", "Square 1", "Square 2", "Triangle", A])),
            ("Sweep 1", numbered(["volume_rhythm_4", "drive_sweep_4", "drive_sweep_0", "drive_sweep_15",
                                  "drive_sweep_8", "drive_sweep_9", "drive_sweep_2", "drive_sweep_12"], "Sweep ", 1)),
            ("Sweep 2", numbered(["drive_sweep_6", "drive_sweep_7", "crush_smooth_1", "drive_sweep_11",
                                  "drive_sweep_1", "drive_sweep_3", "drive_sweep_10", "pan_creative_1"], "Sweep ", 9)),
            ("1-Beat", numbered(["drive_1beat_%d" % n for n in (1, 2, 3, 4, 5, 6, 0, 7)], "1-Beat ", 1, H1)),
            ("Hit 1", numbered(["drive_hit_%d" % n for n in (0, 1, 2, 13, 3, 4)], "Hit ", 1, H1)
             + named(["drive_hit_11", "drive_hit_10"], ["Hit 7", "Hit 8"])),
            ("Hit 2", numbered(["drive_hit_%d" % n for n in (12, 5, 6, 7, 8, 9, 15, 16)], "Hit ", 9)),
            ("Rhythm 1", numbered(["drive_rhythm_0", "drive_rhythm_8", "drive_rhythm_1", "drive_rhythm_5",
                                   "drive_rhythm_12", "crush_rhythm_10", "drive_rhythm_4", "drive_rhythm_11"],
                                  "Rhythm ", 1)),
            ("Rhythm 2", named(["drive_rhythm_10", "drive_rhythm_13", "crush_accent_2", "drive_rhythm_14",
                                "drive_rhythm_edge_0", "drive_rhythm_edge_1", "drive_rhythm_edge_5",
                                "drive_rhythm_edge_3"],
                               ["Rhythm 9", "Rhythm 10", "Rhythm 11", "Rhythm 12", "Rhythm Edge 13", "Rhythm Edge 14",
                                "Rhythm 15", "Rhythm 16"]))]
    return with_refs([("flat_bottom", "0%")], cats)


# --- Width and Delay -------------------------------------------------------------------------

def width():
    cats = [("Basic", named(["basics_sine", "basics_sine_full", "basics_ramp_up", "basics_ramp_down",
                             "basics_square", "basics_triangle", "basics_pulse"],
                            ["Sine", "Sine-like", "Ramp up", "Ramp down", "Square", "Triangle", "Pulse"])),
            ("Accent 1", numbered(["width_%d" % n for n in (1, 2, 3, 5, 8, 9, 15)], "Accent ", 1)),
            ("Accent 2", numbered(["width_%d" % n for n in (10, 11, 6, 7, 12, 14, 13)], "Accent ", 8)),
            ("Rhythm 1", run("width_", 16, 22, "Rhythm ", 1)),
            ("Rhythm 2", numbered(["width_%d" % n for n in (25, 26, 27, 28, 29, 33, 35)], "Rhythm ", 8)),
            ("Creative", numbered(["pan_creative_%d" % n for n in (0, 1, 2, 4, 5, 6, 7)], "Creative ", 1))]
    return with_refs([("flat_bottom", "Mono"), ("flat_center", "100%")], cats)


def delay(section):
    if section in (0, 1):
        basic = named(["flat_bottom", "flat_top", "basics_sine", "basics_sine_full", "basics_ramp_down",
                       "basics_square", "basics_triangle", "flat_top", "flat_top"],
                      ["", "", "Sine", "Sine-like", "Ramp down", "Square", "Triangle", "", ""])
        family = "delay_send_" if section == 0 else "delay_volume_"
        return [("Basic", basic), ("Pattern", [("%s%d" % (family, n), "") for n in range(9)])]
    basic = named(["flat_center", "basics_sine", "basics_sine_full", "basics_ramp_down", "basics_square",
                   "basics_triangle", "flat_center", "flat_center", "flat_center"],
                  ["", "Sine", "Sine-like", "Ramp down", "Square", "Triangle", "", "", ""])
    return [("Basic", basic)]


# --- Noise, Reverb, Pan ----------------------------------------------------------------------

NOISE_BASIC = named(["basics_sine_full", "noise_basic_2", "noise_basic_3", "noise_basic_4", "noise_basic_5",
                     "noise_basic_6", "basics_adsr"],
                    ["Sine-like", "Ramp up", "Ramp down", "Square 1", "Square 2", "Arc", A])


def noise(section):
    if section == 0:
        cats = [("Basic", NOISE_BASIC),
                ("Hit", run("noise_volume_hits_", 1, 7, "Hit ", 1)),
                ("Pump", run("noise_volume_pump_", 1, 7, "Pump ", 1, H1)),
                ("Sweep", run("noise_volume_sweeps_", 1, 7, "Sweep ", 1)),
                ("Rhythm 1", run("noise_volume_rhythm_", 1, 7, "Rhythm ", 1)),
                ("Rhythm 2", run("noise_volume_rhythm_", 8, 14, "Rhythm ", 8))]
        return with_refs([("flat_bottom", INF), ("flat_top", "0dB")], cats)
    centre = [("flat_center", "Center")]
    top = [("flat_top", Code("semitonesToText (1.0f)"))]
    cats = [("Basic", top + NOISE_BASIC),
            ("Accent", run("noise_pitch_accent_", 1, 8, "Accent ", 1)),
            ("Subtle", run("noise_pitch_subtle_", 1, 8, "Subtle ", 1)),
            ("Riser", run("noise_pitch_riser_", 1, 8, "Riser ", 1)),
            ("Sweep", run("noise_pitch_sweep_", 1, 8, "Sweep ", 1)),
            ("Rhythm 1", run("noise_pitch_rhythm_", 1, 8, "Rhythm ", 1)),
            ("Rhythm 2", run("noise_pitch_rhythm_", 9, 16, "Rhythm ", 9))]
    return with_refs(centre, cats)


def reverb():
    cats = [("Basic", run("reverb_basic_", 0, 6, "Basic ", 1)),
            ("Hit", run("reverb_hit_", 0, 6, "Hit ", 1)),
            ("Pump", run("reverb_pump_", 0, 6, "Pump ", 1)),
            ("Sweep", run("reverb_sweep_", 0, 6, "Sweep ", 1)),
            ("Rhythm 1", run("reverb_rhythm_", 0, 6, "Rhythm ", 1)),
            ("Rhythm 2", run("reverb_rhythm_", 7, 13, "Rhythm ", 8))]
    return with_refs([("flat_bottom", "0%"), ("flat_top", "100%")], cats)


def pan():
    cats = [("Basic", named(["basics_sine", "basics_sine_full", "basics_ramp_up", "basics_ramp_down",
                             "basics_square", "basics_triangle", "basics_triangle_flow", "basics_adsr"],
                            ["Sine", "Sine-like", "Right to left", "Left to right", "Square", "Triangle",
                             "Triangle-like", A])),
            ("Edge", named(["pan_edge_%d" % n for n in (6, 7, 0, 2, 3, 4, 1, 5)],
                           ["1/4 CLCR", "1/4 LLRR", "1/4 LRLR", "Syncopes", "1/4d", "1/4t", "1/8", "1/8t"])),
            ("Rhythm 1", run("pan_rhythm_", 0, 7, "Rhythm ", 1)),
            ("Rhythm 2", numbered(["width_0", "width_5", "width_20", "width_25", "width_27", "filter_plimbo_0",
                                   "filter_plimbo_1", "filter_rhythm_1"], "Rhythm ", 9)),
            ("Creative", run("pan_creative_", 0, 7, "Creative ", 1))]
    return with_refs([("flat_center", "Center")], cats)


# --- Filter, Crush, Time ---------------------------------------------------------------------

def filter_(section):
    if section == 0:
        refs = [("flat_bottom", Code("frequencyWithUnitToText (0.0f)")),
                ("flat_top", Code("frequencyWithUnitToText (1.0f)"))]
    else:
        refs = [("flat_bottom", "0%"), ("flat_top", "100%")]
    cats = [("Basic", named(["basics_sine", "basics_sine_full", "basics_ramp_up", "basics_ramp_down",
                             "basics_square", "basics_triangle", "basics_adsr"],
                            ["Sine", "Sine-like", "Ramp up", "Ramp down", "Square", "Triangle", A])),
            ("Edge", named(["filter_rhythm_2", "filter_rhythm_4", "filter_rhythm_1", "filter_rhythm_5",
                            "filter_rhythm_6", "filter_rhythm_8", "filter_pattern_7"],
                           ["Sharp 1", "Sharp 2", "Sharp 3", "Flat 1", "Flat 2", "Flat 3", "Flat 4"])),
            ("Rhythm 1", numbered(["filter_pattern_4", "filter_rhythm_0", "filter_plimbo_1", "filter_plimbo_5",
                                   "filter_plimbo_9", "filter_plimbo_8", "filter_plimbo_6"], "Rhythm ", 1)),
            ("Rhythm 2", numbered(["filter_plimbo_0", "filter_plimbo_7", "filter_rhythm_3", "filter_pattern_5",
                                   "filter_creative_1", "filter_pattern_8", "filter_creative_7"], "Rhythm ", 8)),
            ("Sweep", named(["filter_pattern_0", "volume_rhythm_1", "filter_pattern_3", "filter_smooth_1",
                             "filter_creative_4", "volume_rhythm_4", "filter_plimbo_2"],
                            ["Sharp 1", "Sharp 2", "Sharp 3", "Smooth 1", "Smooth 2", "Smooth 3", "Smooth 4"])),
            ("Creative", numbered(["filter_creative_3", "filter_creative_0", "filter_creative_2", "filter_creative_5",
                                   "filter_creative_6", "filter_pattern_1", "filter_plimbo_4"], "Creative ", 1))]
    return with_refs(refs, cats)


def crush(section):
    if section == 0:
        refs = [("flat_bottom", "1 Bit"), ("flat_top", "Max")]
    else:
        refs = [("flat_bottom", Code("normalisedFrequencyToText (0.0f)")),
                ("flat_top", "44.1kHz")]
    basic = named(["basics_sine", "basics_sine_full", "basics_ramp_up_edge", "basics_ramp_down_edge",
                   "basics_square_edge", "basics_triangle", "bits_adsr"],
                  ["Sine", "Sine-like", "Ramp up", "Ramp down", "Square", "Triangle", A])
    sweep5 = "crush_bits_sweep_5" if section == 0 else "resample_edge_2"
    sweep = numbered(["crush_bits_sweep_1", "crush_bits_sweep_2", "crush_bits_sweep_3", "crush_bits_sweep_4",
                      sweep5, "pan_creative_2", "pan_creative_1"], "Sweep ", 1, H3)
    if section == 0:
        rhythm1 = numbered(["crush_bits_11", "crush_bits_1", "volume_rhythm_1", "crush_bits_3", "crush_bits_2",
                            "crush_bits_4", "crush_accent_2"], "Rhythm ", 1)
        rhythm2 = numbered(["crush_bits_5", "crush_bits_7", "crush_bits_8", "crush_bits_9", "crush_bits_10",
                            "crush_bits_6", "crush_rhythm_9"], "Rhythm ", 8)
        hit = numbered(["bits_hits_%d" % n for n in (4, 5, 6, 0, 2, 3, 7)], "Hit ", 1, H1)
        pump = run("bits_ducking_", 0, 6, "Pump ", 1, H2)
    else:
        rhythm1 = numbered(["crush_resample_8", "crush_resample_1", "crush_resample_2", "crush_resample_9",
                            "crush_resample_3", "crush_resample_4", "resample_edge_4"], "Rhythm ", 1)
        rhythm2 = numbered(["crush_resample_10", "resample_edge_3", "crush_bits_8", "crush_bits_9", "crush_bits_10",
                            "crush_bits_6", "crush_rhythm_9"], "Rhythm ", 8)
        hit = numbered(["resample_hit_1", "resample_hit_2", "resample_hit_3", "resample_hit_4", "resample_hit_5",
                        "crush_resample_6", "crush_resample_7"], "Hit ", 1, H1)
        pump = run("resample_ducking_", 0, 6, "Pump ", 1, H2)
    cats = [("Basic", basic), ("Rhythm 1", rhythm1), ("Rhythm 2", rhythm2), ("Hit", hit), ("Sweep", sweep),
            ("Pump", pump)]
    return with_refs(refs, cats)


def time():
    cats = [("Basic", named(["basics_sine", "basics_sine_full", "basics_ramp_up_edge", "basics_ramp_down_edge",
                             "basics_parabolic", "basics_square_edge", "basics_square", "basics_triangle"],
                            [t + D for t in ["Sine", "Sine-like", "Ramp up", "Ramp down", "Parabolic", "Square 1",
                                             "Square 2", "Triangle"]])),
            ("Stutter 1", named(["time_repeat_2", "time_repeat_2_4_8", "time_stutter_b1", "time_syncopes_4",
                                 "time_syncopes_8", "time_syncopes_8_double", "time_syncopes_8_move",
                                 "time_stutter_b3"],
                                ["Repeat 2", "Repeat 2 4 8", "Repeat 1 2 4 8", "Syncopes 4", "Syncopes 8",
                                 "Syncopes 8 double", "Syncopes 8 move", "Syncopes 8 fill"])),
            ("Stutter 2", named(["time_stutter_b2", "time_stutter_b4", "time_stutter_8", "time_stutter_b7",
                                 "time_stutter_b5", "time_stutter_triplet", "time_triplet", "time_repeator"],
                                ["Repeat fill", "Repeat double", "Repeat & pitch", "Repeat & pitch 4",
                                 "Repeat 1 2 3", "Triplet 2 4", "Triplet", "Repeator"])),
            ("Scratch", named(["time_scratch5", "time_scratch1", "time_scratch_simple", "time_scratch4",
                               "time_scratch6", "time_scratch9", "time_scratch_11", "time_scratch_start_2"],
                              ["Tape-stop scratch", "Soft scratch", "Mid scratch", "Hard scratch", "Rhythm scratch",
                               "Hard scratch fill", "Soft scratch fill", "Scratch start"])),
            ("Tape", named(["time_tapestop_1", "time_tapestop_2", "time_scratch_start", "time_breakdown",
                            "time_scratch8", "time_backspin", "time_scratch7", "time_scratch2"],
                           ["Tape-stop 1", "Tape-stop 2", "Fast tape-start", "Slow & fast", "Back & forth",
                            "Backspin", "Stop & spin", "Slow & fast fill"])),
            ("Pitch", named(["time_pitch_up_6", "time_pitch_up_12", "time_pitch_down_12", "time_pitch0",
                             "time_pattern_6", "time_pitch_offbeat_2", "time_pattern_14", "time_stutter_pitch"],
                            ["Pitch up", "Pitch up 1 octave", "Pitch down 1 octave", "Half down", "Multipitch down",
                             "Multipitch up", "Down & up fast", "Up fast"])),
            ("Rev", named(["time_reverse", "time_reverse_2", "time_reverse_5", "time_reverse_4", "time_reverse_3",
                           "time_rev0", "time_rev1", "time_scratch10"],
                          ["Reverse", "Reverse pitched", "Reverse multipitch", "Reverse rhythmic", "Reverse fill",
                           "Reverse end 1", "Reverse end 2", "Stop & reverse"])),
            ("Pattern 1", numbered(["time_pattern_0", "time_pattern_3", "time_pattern_13", "time_pattern_2",
                                    "time_pattern_1", "time_pattern_11", "time_combination_1", "time_combination_2"],
                                   "Pattern ", 1)),
            ("Pattern 2", numbered(["time_pattern_%d" % n for n in (12, 10, 9, 16, 4, 5, 8, 7)], "Pattern ", 9))]
    return with_refs([("flat_top", "No time offset")], cats)


# --- The builders ----------------------------------------------------------------------------

# (FlexerId, module name, builder, its argument kind, section count)
# argument kind: None (no argument) or "section" (the section index).
BUILDERS = [
    (0, "Time", "createTimeFactoryWaves", None, 1, lambda s: time()),
    (1, "Crush", "createCrushFactoryWaves", "section", 2, crush),
    (2, "Filter", "createFilterFactoryWaves", "section", 2, filter_),
    (3, "Pan", "createPanFactoryWaves", None, 1, lambda s: pan()),
    (4, "Reverb", "createReverbFactoryWaves", None, 2, lambda s: reverb()),
    (5, "Volume", "createVolumeFactoryWaves", None, 1, lambda s: volume()),
    (6, "Delay", "createDelayFactoryWaves", "section", 3, delay),
    (7, "Width", "createWidthFactoryWaves", None, 1, lambda s: width()),
    (8, "Noise", "createNoiseFactoryWaves", "section", 2, noise),
    (9, "Drive", "createDriveFactoryWaves", None, 1, lambda s: drive()),
    (11, "Liquid", "createLiquidFactoryWaves", "section", 2, liquid),
    (13, "Shift", "createShiftFactoryWaves", None, 2, lambda s: shift()),
    (15, "Pitch", "createPitchFactoryWaves", "section", 2, pitch),
]


def all_libraries():
    """Yields (builder row, section index, library) for every section that has a library."""
    for row in BUILDERS:
        for section in range(row[4]):
            library = row[5](section)
            for name, entries in library:
                assert len(entries) == 9, (row[2], section, name, len(entries))
            yield row, section, library
