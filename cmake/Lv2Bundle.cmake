# The LV2 bundle: our own client around the processor (Source/formats/lv2), then its description
# written from the processor's parameters. JUCE 7.0.5's client declares the parameters as patch:Set
# properties, which many LV2 hosts cannot read back, set or automate.

set (ORVANT_LV2_BUNDLE_DIR "${CMAKE_BINARY_DIR}/ORVANT_artefacts/$<CONFIG>/LV2/ORVANT.lv2")

add_library (ORVANT_LV2 MODULE
    Source/formats/lv2/Lv2Plugin.cpp
    Source/formats/lv2/Lv2PortBridge.cpp
    Source/formats/lv2/Lv2Ui.cpp
    Source/formats/lv2/Lv2MessageLoop.cpp
    Source/formats/lv2/Lv2EmbeddedWindow.cpp
    Source/formats/lv2/Lv2WindowScale.cpp)
orvant_target_settings (ORVANT_LV2 PLUGIN_CODE)
find_package (X11 REQUIRED)
target_link_libraries (ORVANT_LV2 PRIVATE X11::X11)

# Every symbol resolved at link time, so a missing one fails the build, not the host's load. Not
# with clang's sanitizers: their runtime comes with the host program, not with a plug-in.
if (NOT ORVANT_SANITIZERS AND NOT ORVANT_FUZZ)
    target_link_options (ORVANT_LV2 PRIVATE -Wl,--no-undefined)
endif()

set_target_properties (ORVANT_LV2 PROPERTIES
    OUTPUT_NAME ORVANT
    PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY "${ORVANT_LV2_BUNDLE_DIR}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)

add_subdirectory (tools/lv2-ttl)
add_custom_command (TARGET ORVANT_LV2 POST_BUILD
    COMMAND orvant-lv2-ttl "${ORVANT_LV2_BUNDLE_DIR}" "$<TARGET_FILE_NAME:ORVANT_LV2>"
    VERBATIM)
