# The JUCE modules the tool uses, compiled once into one static library that the
# core library, the application and the tests link. The module sources are
# compiled only here; everything else sees their headers and configuration
# through this target's interface.

add_library (juce_host_modules STATIC)

target_link_libraries (juce_host_modules
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_processors
        vst2_interface
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions (juce_host_modules
    PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        JUCE_PLUGINHOST_VST=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_AU=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_USE_XRANDR=1
        JUCE_USE_XINERAMA=1
    INTERFACE
        $<TARGET_PROPERTY:juce_host_modules,COMPILE_DEFINITIONS>)

target_include_directories (juce_host_modules
    INTERFACE
        $<TARGET_PROPERTY:juce_host_modules,INCLUDE_DIRECTORIES>)

# The image codecs and zlib, which Debian's JUCE takes from the system, and on
# Linux the font and X11 libraries. thumbgen_system_libs carries them for every
# target that compiles JUCE modules (the host library and the test plugins).
add_library (thumbgen_system_libs INTERFACE)

if (WIN32)
    # Static libjpeg and libpng cross-built for this toolchain (see
    # scripts/build-windows), MinGW's static zlib; JUCE's modules name the
    # Windows system libraries themselves.
    find_package (JPEG REQUIRED)
    find_package (PNG REQUIRED)
    find_package (ZLIB REQUIRED)
    target_link_libraries (thumbgen_system_libs INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
else()
    find_package (PkgConfig REQUIRED)
    pkg_check_modules (THUMBGEN_SYSTEM_LIBS REQUIRED IMPORTED_TARGET libjpeg libpng zlib freetype2 fontconfig x11)
    target_link_libraries (thumbgen_system_libs INTERFACE PkgConfig::THUMBGEN_SYSTEM_LIBS)
endif()

target_link_libraries (juce_host_modules PUBLIC thumbgen_system_libs)

# JUCE's own warnings are not ours to fix.
set_target_properties (juce_host_modules PROPERTIES UNITY_BUILD OFF)
