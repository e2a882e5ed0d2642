# The product's build identity, in one place. The C++ side reads it through the
# JucePlugin_* macros that JUCE derives from these values.
set(KESTRELON_COMPANY_NAME "Brellinox")
set(KESTRELON_COMPANY_WEBSITE "https://www.brellinox.com")
set(KESTRELON_COMPANY_EMAIL "support@brellinox.com")
set(KESTRELON_BUNDLE_ID "com.brellinox.Kestrelon")   # 23 characters
set(KESTRELON_MANUFACTURER_CODE "Brlx")
set(KESTRELON_PLUGIN_CODE "VRN8")                    # also the fxID of preset files
set(KESTRELON_LV2_URI "https://brellinox.com/plugins/kestrelon3")

string(LENGTH "${KESTRELON_BUNDLE_ID}" _bundle_id_length)
if(NOT _bundle_id_length EQUAL 23)
    message(FATAL_ERROR "The bundle identifier must have 23 characters")
endif()
