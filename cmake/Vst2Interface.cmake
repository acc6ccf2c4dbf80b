# The VST2 host in JUCE includes <pluginterfaces/vst2.x/aeffect.h> and
# <pluginterfaces/vst2.x/aeffectx.h>. Debian provides those declarations through
# the clean-room fst headers, which declare two arrays as flexible array members:
# the speaker array of a speaker arrangement and the event-pointer array of an
# event list. JUCE allocates and fills these structures assuming the classic
# fixed sizes (8 speakers, 2 event pointers), so using fst as installed overflows
# the heap when the first instance of a VST2 plugin is created.
#
# This file writes a copy of the installed fst header with those two arrays
# given their classic sizes, and exposes it under the names JUCE includes.
# The copy is made at configure time from whatever fst version is installed.

# fst is a host package of headers only; a cross build's find-root rules would
# hide it, so /usr/include is searched directly. Only the generated copy below
# reaches the compiler.
find_path (FST_INCLUDE_DIR NAMES pluginterfaces/fst/fst.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set (VST2_INTERFACE_DIR "${CMAKE_BINARY_DIR}/vst2-interface")
set (_fst_header "${FST_INCLUDE_DIR}/pluginterfaces/fst/fst.h")
set (_vst2_dir "${VST2_INTERFACE_DIR}/pluginterfaces/vst2.x")

file (READ "${_fst_header}" _fst_text)

function (_vst2_fix_array text_var pattern replacement)
    string (REGEX MATCH "${pattern}" _match "${${text_var}}")
    if (NOT _match)
        message (FATAL_ERROR "Cannot adapt ${_fst_header}: no match for '${pattern}'")
    endif()
    string (REGEX REPLACE "${pattern}" "${replacement}" _fixed "${${text_var}}")
    set (${text_var} "${_fixed}" PARENT_SCOPE)
endfunction()

_vst2_fix_array (_fst_text "t_fstEvent[ \t]*\\*[ \t]*events[ \t]*\\[[ \t]*\\]" "t_fstEvent* events[2]")
_vst2_fix_array (_fst_text "t_fstSpeakerProperties[ \t]+speakers[ \t]*\\[[ \t]*\\]" "t_fstSpeakerProperties speakers[8]")

# Its #warning lines ask its own authors to document where some names come
# from; in every build of this project they would only bury the diagnostics
# that matter.
string (REGEX REPLACE "\n#[ \t]*warning[^\n]*" "\n" _fst_text "${_fst_text}")

# Written through a staging file so that an unchanged header keeps its time stamp.
file (WRITE "${CMAKE_BINARY_DIR}/vst2-interface-staging/fst.h" "${_fst_text}")
configure_file ("${CMAKE_BINARY_DIR}/vst2-interface-staging/fst.h" "${_vst2_dir}/fst.h" COPYONLY)

foreach (_name aeffect.h aeffectx.h)
    file (CONFIGURE OUTPUT "${_vst2_dir}/${_name}" CONTENT
"/* Generated from ${_fst_header} with fixed-size arrays; see cmake/Vst2Interface.cmake. */
#pragma once
#define FST2VST 1
// The interface header marks names that JUCE's host uses as deprecated until
// their origin is known: no finding of this project.
#define FST_DONT_DEPRECATE_UNKNOWN 1
#include \"fst.h\"
" @ONLY)
endforeach()

add_library (vst2_interface INTERFACE)
target_include_directories (vst2_interface SYSTEM INTERFACE "${VST2_INTERFACE_DIR}")
