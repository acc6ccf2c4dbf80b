# Paths of the build tree as the built programs see them. A Windows build made
# here runs under Wine, which shows the Linux file system as drive Z:, so a
# path baked into a Windows test program becomes Z:\<path with backslashes>
# (backslashes doubled, for a C string literal). Elsewhere a path stays as it is.
function (thumbgen_runtime_path out_var path)
    if (WIN32 AND CMAKE_CROSSCOMPILING AND path MATCHES "^/")
        string (REPLACE "/" "\\\\" windows_path "${path}")
        set (${out_var} "Z:${windows_path}" PARENT_SCOPE)
    else()
        set (${out_var} "${path}" PARENT_SCOPE)
    endif()
endfunction()
