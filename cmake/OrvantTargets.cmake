# How every target of ours is built, in one place.

# JUCE's module sources compile inside the targets that use them. Their warnings are JUCE's to mend
# and would bury ours, so they build quietly; our own sources keep every warning, as errors.
file (GLOB ORVANT_JUCE_MODULE_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp")

# A library's JUCE headers and settings, without compiling JUCE's modules again.
function (orvant_compile_like target library)
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
endfunction()

# orvant_target_settings (TARGET [PLUGIN_CODE | HOSTING] [EXACT_MATHS] [NO_JUCE])
#   PLUGIN_CODE  links the plug-in's shared code (the ORVANT target) and compiles against the
#                JUCE headers and settings it was built with, without compiling JUCE again.
#   HOSTING      the same with JUCE's plug-in hosting (tools/render): loads the built bundles as
#                a DAW does, never sharing the plug-in's code.
#   EXACT_MATHS  no contraction into fused multiply-adds: it would change samples from machine
#                to machine.
#   NO_JUCE      a target without JUCE (a test host as most LV2 hosts are): plain -Wall -Wextra.
function (orvant_target_settings target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "PLUGIN_CODE;HOSTING;EXACT_MATHS;NO_JUCE" "" "")

    target_compile_options (${target} PRIVATE -Werror $<$<BOOL:${arg_EXACT_MATHS}>:-ffp-contract=off>)
    target_include_directories (${target} PRIVATE "${PROJECT_SOURCE_DIR}/Source")

    if (arg_NO_JUCE)
        target_compile_options (${target} PRIVATE -Wall -Wextra)
        return()
    endif()

    target_link_libraries (${target} PRIVATE juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)

    if (arg_PLUGIN_CODE)
        target_link_libraries (${target} PRIVATE ORVANT)
        orvant_compile_like (${target} ORVANT)
    elseif (arg_HOSTING)
        target_link_libraries (${target} PRIVATE orvant-hosting)
        orvant_compile_like (${target} orvant-hosting)
    endif()

    get_target_property (targetFolder ${target} SOURCE_DIR)
    set_source_files_properties (${ORVANT_JUCE_MODULE_SOURCES} DIRECTORY "${targetFolder}" PROPERTIES COMPILE_OPTIONS "-w")
endfunction()

# The JUCE settings of a target that compiles JUCE's modules itself, without the plug-in's code.
set (ORVANT_JUCE_APP_DEFINITIONS JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
