# Cross-compiles the tool for 64-bit Windows with Debian's MinGW-w64 compilers
# (posix thread model, which JUCE's std::thread use needs).
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64.cmake \
#         -DTHUMBGEN_CODEC_PREFIX=<folder with the cross-built libjpeg, libpng and expat>
#
# scripts/build-windows does all of this, codecs included.

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (_mingw x86_64-w64-mingw32)
set (CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set (CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set (CMAKE_RC_COMPILER ${_mingw}-windres)

# Static libraries cross-built for this toolchain (libjpeg-turbo, libpng, expat).
set (THUMBGEN_CODEC_PREFIX "" CACHE PATH "Install prefix of the cross-built static codecs")

set (CMAKE_FIND_ROOT_PATH /usr/${_mingw})
if (THUMBGEN_CODEC_PREFIX)
    list (APPEND CMAKE_FIND_ROOT_PATH "${THUMBGEN_CODEC_PREFIX}")
endif()
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Only static libraries: the executable and the plugins import system DLLs only.
set (CMAKE_FIND_LIBRARY_SUFFIXES .a)

# JUCE's CMake package is host-side (it imports the host-built juceaide); the
# cross find-root rules would hide it.
set (JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "")

# One self-contained file per executable and plugin: the C and C++ runtimes and
# winpthread linked in.
set (_static_link "-static -static-libgcc -static-libstdc++")
set (CMAKE_EXE_LINKER_FLAGS_INIT "${_static_link}")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "${_static_link}")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "${_static_link}")

# Windows programs, tests included, run here under Wine; a project may point this
# at a wrapper that prepares Wine first.
if (NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set (CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()
