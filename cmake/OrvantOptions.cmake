# The build's switches, and the sanitizer flags they turn on for every target.

option (ORVANT_BUILD_TESTS "Build the GoogleTest suites" ON)
option (ORVANT_BUILD_BENCHMARKS "Build the Google Benchmark programs" ON)
option (ORVANT_SANITIZERS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option (ORVANT_FUZZ "Build the libFuzzer targets (clang; combine with ORVANT_SANITIZERS)" OFF)
option (ORVANT_TSAN "Build with ThreadSanitizer" OFF)
set (ORVANT_AAX_SDK_PATH "" CACHE PATH "Path to Avid's AAX SDK (macOS/Windows only)")

option (ORVANT_ANNOUNCEMENTS "Fetch and show the maker's announcements (OFF: no request, no banner, no network code)" ON)
set (ORVANT_ANNOUNCEMENTS_SERVER "https://www.zantoriaudio.com" CACHE STRING
     "Scheme and host of the announcement server, without a trailing slash")

# A Debug build reads a UI image from the checkout when its embedded copy fails to decode, so
# edited artwork shows without a rebuild. Other builds carry no path of the build machine.
if (CMAKE_BUILD_TYPE STREQUAL "Debug")
    set (imageFolderByDefault "${PROJECT_SOURCE_DIR}/ORVANT UI")
else()
    set (imageFolderByDefault "")
endif()
set (ORVANT_DEV_IMAGE_FOLDER "${imageFolderByDefault}" CACHE PATH
     "Folder of UI images read when embedded data fails to decode (development builds only)")

if (ORVANT_SANITIZERS)
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options (-fsanitize=address,undefined)
endif()

if (ORVANT_FUZZ)
    if (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message (FATAL_ERROR "ORVANT_FUZZ needs clang (libFuzzer)")
    endif()
    add_compile_options (-fsanitize=fuzzer-no-link)
endif()

if (ORVANT_TSAN)
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options (-fsanitize=thread)
endif()
