# Unity batches: a target's own .cpp files are compiled a few at a time, one
# generated unit per batch, so the precompiled header is loaded and the shared
# headers are parsed once per batch rather than once per file.
#
# A batch never spans two top-level folders (src/ui, src/modules, tests/engine, ...;
# the subfolders of one are batched together), and within one files are taken in
# path order: a new file reshuffles the batches of its own top-level folder only.
# Files under one top-level folder therefore share a unit with each other, and their
# file-local names (anonymous namespaces, statics) must not collide: see src/README.md.
option(KESTRELON_UNITY "Compile the system library and the tests in unity batches" ON)
# 24 files: the system library's own units took 569 s of CPU in 96 units at six files a batch, 472 s
# in 59 at twelve and 382 s in 43 at 24 (cold, 3 jobs), their largest unit then 23 s of CPU.
set(KESTRELON_UNITY_BATCH_SIZE 24 CACHE STRING "Most .cpp files of one folder in one unity batch")
# Folders whose files are each heavy to compile (they instantiate the state tree's
# templates) take fewer files per batch, so that their batches stay among the others in size.
set(KESTRELON_UNITY_HEAVY_BATCH_SIZE 3 CACHE STRING "Most .cpp files of one heavy folder in one unity batch")

# kestrelon_unity_batches(<target> <base folder> [SIZE <n>] [HEAVY_SIZE <n>] [HEAVY <folder>...]):
# batches the target's .cpp files that lie under <base folder>; everything else is
# compiled on its own. Batches hold SIZE files (default KESTRELON_UNITY_BATCH_SIZE); the
# HEAVY folders, top-level folders of <base folder> ("." for the files right in it),
# hold HEAVY_SIZE (default KESTRELON_UNITY_HEAVY_BATCH_SIZE).
function(kestrelon_unity_batches target base)
    if(NOT KESTRELON_UNITY)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "SIZE;HEAVY_SIZE" "HEAVY")
    if(NOT arg_SIZE)
        set(arg_SIZE ${KESTRELON_UNITY_BATCH_SIZE})
    endif()
    if(NOT arg_HEAVY_SIZE)
        set(arg_HEAVY_SIZE ${KESTRELON_UNITY_HEAVY_BATCH_SIZE})
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE path)
        cmake_path(IS_PREFIX base "${path}" NORMALIZE inside)
        if(NOT inside)
            set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            continue()
        endif()
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${base}" OUTPUT_VARIABLE relative)
        # The top-level folder: the first part of the relative path ("" for a file right in the base folder).
        set(folder "")
        if(relative MATCHES "^([^/]+)/")
            set(folder "${CMAKE_MATCH_1}")
        endif()
        string(MAKE_C_IDENTIFIER "batch_${folder}" key)
        list(APPEND keys ${key})
        list(APPEND files_${key} "${source}")
    endforeach()
    if(NOT keys)
        return()
    endif()
    list(REMOVE_DUPLICATES keys)
    set(heavy_keys "")
    foreach(folder IN LISTS arg_HEAVY)
        if(folder STREQUAL ".")
            set(folder "")
        endif()
        string(MAKE_C_IDENTIFIER "batch_${folder}" key)
        list(APPEND heavy_keys ${key})
    endforeach()
    foreach(key IN LISTS keys)
        list(SORT files_${key})
        set(size ${arg_SIZE})
        if(key IN_LIST heavy_keys)
            set(size ${arg_HEAVY_SIZE})
        endif()
        set(index 0)
        foreach(source IN LISTS files_${key})
            math(EXPR batch "${index} / ${size}")
            set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
            math(EXPR index "${index} + 1")
        endforeach()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
