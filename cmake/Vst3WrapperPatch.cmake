# JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping, a std::vector inside, on every
# process call: a heap allocation a block on the host's audio thread. The wrapper includes that
# header by its module path, so a copy taking the mapping by reference, written into the build tree
# and first on the VST3 target's include path, stands in for it. A JUCE without the copy is used as
# it is; the hosted audio-thread tests see either way.
function (orvant_patch_vst3_wrapper target)
    set (vst3CommonHeader "juce_audio_processors/format_types/juce_VST3Common.h")
    # A JUCE upgrade configures again, so the copy never lags the header it stands in for.
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JUCE_MODULES_DIR}/${vst3CommonHeader}")
    file (READ "${JUCE_MODULES_DIR}/${vst3CommonHeader}" vst3Common)
    set (mappingCopied "const auto mapping = map[busIndex];")

    string (FIND "${vst3Common}" "${mappingCopied}" mappingCopiedAt)
    if (mappingCopiedAt LESS 0)
        message (STATUS "JUCE's VST3 wrapper no longer copies its bus mappings; used as it is")
        return()
    endif()

    string (REPLACE "${mappingCopied}" "const auto& mapping = map[busIndex];" vst3Common "${vst3Common}")
    set (wrapperIncludes "${CMAKE_BINARY_DIR}/juce-vst3-wrapper")
    # Rewritten only when it differs, so a configure does not rebuild the wrapper.
    file (WRITE "${wrapperIncludes}/juce_VST3Common.h.new" "${vst3Common}")
    file (MAKE_DIRECTORY "${wrapperIncludes}/juce_audio_processors/format_types")
    file (COPY_FILE "${wrapperIncludes}/juce_VST3Common.h.new" "${wrapperIncludes}/${vst3CommonHeader}" ONLY_IF_DIFFERENT)
    target_include_directories (${target} BEFORE PRIVATE "${wrapperIncludes}")
endfunction()
