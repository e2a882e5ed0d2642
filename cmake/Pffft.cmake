# pffft, the real FFT, from the sources scripts/setup fetched and verified.
set(KESTRELON_PFFFT_DIR "${KESTRELON_CACHE_DIR}/pffft")
if(NOT EXISTS "${KESTRELON_PFFFT_DIR}/pffft.c" OR NOT EXISTS "${KESTRELON_PFFFT_DIR}/pffft.h")
    message(FATAL_ERROR "pffft sources are missing from ${KESTRELON_PFFFT_DIR}: run scripts/setup first")
endif()
file(SHA256 "${KESTRELON_PFFFT_DIR}/pffft.c" _pffft_c_sha)
file(SHA256 "${KESTRELON_PFFFT_DIR}/pffft.h" _pffft_h_sha)
if(NOT _pffft_c_sha STREQUAL "e67d4a503852684fb7627641860074c8467cad29ddf978a605e0986fc4dbeea6"
   OR NOT _pffft_h_sha STREQUAL "361842eeeac967f990b69e55bb3f9feeb3d72eadf21bb515d65e5143050a2998")
    message(FATAL_ERROR "pffft sources in ${KESTRELON_PFFFT_DIR} do not match the pinned SHA-256")
endif()

add_library(kestrelon_pffft STATIC "${KESTRELON_PFFFT_DIR}/pffft.c")
set_target_properties(kestrelon_pffft PROPERTIES C_STANDARD 99 C_EXTENSIONS ON)
target_include_directories(kestrelon_pffft SYSTEM PUBLIC "${KESTRELON_PFFFT_DIR}")
target_compile_options(kestrelon_pffft PRIVATE -w)
target_link_libraries(kestrelon_pffft PUBLIC m)
