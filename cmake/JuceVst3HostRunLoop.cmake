# JUCE 7.0.5's VST3 host on Linux gives plugins a run loop (class RunLoop in
# format_types/juce_VST3PluginFormat.cpp), shared by all VST3 instances and
# deleted with the last one. For each file descriptor a plugin registers, it
# registers a callback with JUCE's Linux event loop that captures the run loop
# as a raw pointer and looks the descriptor's handlers up with operator[].
#
# JUCE's event loop first copies the callbacks of every descriptor that is ready
# and then calls them one after another. When an earlier callback of the same
# pass deletes the last VST3 instance (the message queue's callback runs posted
# messages and timer callbacks, which is where the tool unloads a plugin), the
# run loop is freed, yet the copied callback of the plugin's descriptor still
# runs and reads, even inserts into, the freed handler map. The same callback
# walks the live handler list while a handler may unregister itself from inside
# onFDIsSet (a JUCE plugin re-registers all its descriptors whenever its own set
# changes), which invalidates the iteration.
#
# This file writes a copy of that module file in which the callback
#  - holds a weak pointer to a token owned by the run loop and does nothing once
#    the run loop is gone,
#  - finds the descriptor's handlers without inserting,
#  - walks a copy of the handler list and calls only handlers that are still
#    registered when their turn comes.
# Handlers that the run loop still holds are called as before, so plugins see
# no difference; a callback that outlives its run loop or its handler does
# nothing, which is what unregistering it asked for. The host library compiles
# the module through the copy; the test plugins (JUCE plugins, not hosts) keep
# the module as installed. The copy is made at configure time from the
# installed module and fails loudly when the text it replaces is not there.

set (_runloop_module "juce_audio_processors")
get_target_property (_runloop_module_parent ${_runloop_module} INTERFACE_JUCE_MODULE_PATH)
set (_runloop_module_dir "${_runloop_module_parent}/${_runloop_module}")
set (_runloop_source "${_runloop_module_dir}/format_types/juce_VST3PluginFormat.cpp")
set (_runloop_unity "${_runloop_module_dir}/${_runloop_module}.cpp")

if (NOT EXISTS "${_runloop_source}" OR NOT EXISTS "${_runloop_unity}")
    message (FATAL_ERROR "Cannot patch JUCE's VST3 host: ${_runloop_source} or ${_runloop_unity} is missing")
endif()

file (READ "${_runloop_source}" _runloop_text)

# Replaces the one occurrence of old_text; fails when it is missing or repeated.
function (_runloop_replace text_var old_text new_text)
    string (FIND "${${text_var}}" "${old_text}" _first)
    string (FIND "${${text_var}}" "${old_text}" _last REVERSE)

    if (_first EQUAL -1)
        message (FATAL_ERROR "Cannot patch ${_runloop_source}: text not found:\n${old_text}")
    endif()

    if (NOT _first EQUAL _last)
        message (FATAL_ERROR "Cannot patch ${_runloop_source}: text found more than once:\n${old_text}")
    endif()

    string (REPLACE "${old_text}" "${new_text}" _patched "${${text_var}}")
    set (${text_var} "${_patched}" PARENT_SCOPE)
endfunction()

_runloop_replace (_runloop_text
"            LinuxEventLoop::registerFdCallback (fd, [this] (int descriptor)
            {
                for (auto* h : eventHandlerMap[descriptor])
                    h->onFDIsSet (descriptor);

                return true;
            });"
"            // Patched at configure time (cmake/JuceVst3HostRunLoop.cmake): the event loop may
            // call this after the run loop is deleted or the handler has unregistered.
            LinuxEventLoop::registerFdCallback (fd, [this, alive = std::weak_ptr<bool> (aliveToken)] (int descriptor)
            {
                if (alive.expired())
                    return;

                const auto registered = eventHandlerMap.find (descriptor);

                if (registered == eventHandlerMap.end())
                    return;

                const auto handlersThisTime = registered->second;

                for (auto* h : handlersThisTime)
                {
                    if (alive.expired())
                        return;

                    const auto current = eventHandlerMap.find (descriptor);

                    if (current == eventHandlerMap.end())
                        return;

                    if (std::find (current->second.begin(), current->second.end(), h) != current->second.end())
                        h->onFDIsSet (descriptor);
                }
            });")

_runloop_replace (_runloop_text
"    std::list<TimerCaller> timerCallers;
"
"    std::list<TimerCaller> timerCallers;

    // Expires when the run loop is deleted; descriptor callbacks hold a weak pointer to it.
    std::shared_ptr<bool> aliveToken = std::make_shared<bool> (true);
")

# The copy of the module's unity file sits beside the patched file, so that its
# quoted include of format_types/juce_VST3PluginFormat.cpp finds the patched one
# first; every other quoted include falls through to the installed module.
# Written through a staging file so that an unchanged copy keeps its time stamp.
set (_runloop_dir "${CMAKE_BINARY_DIR}/juce-patched/${_runloop_module}")
file (WRITE "${CMAKE_BINARY_DIR}/juce-patched-staging/juce_VST3PluginFormat.cpp" "${_runloop_text}")
configure_file ("${CMAKE_BINARY_DIR}/juce-patched-staging/juce_VST3PluginFormat.cpp"
                "${_runloop_dir}/format_types/juce_VST3PluginFormat.cpp" COPYONLY)
configure_file ("${_runloop_unity}" "${_runloop_dir}/${_runloop_module}.cpp" COPYONLY)

target_sources (juce_host_modules PRIVATE "${_runloop_dir}/${_runloop_module}.cpp")
set_source_files_properties ("${_runloop_dir}/${_runloop_module}.cpp"
    PROPERTIES INCLUDE_DIRECTORIES "${_runloop_module_dir};${_runloop_module_dir}/format_types")

# The host library takes the module's usage requirements but not its installed
# unity file. Source file properties belong to the directory they are set in,
# so this concerns only targets of this directory (the host library), not the
# test plugins, which are made in their own directory.
set_source_files_properties ("${_runloop_unity}" PROPERTIES HEADER_FILE_ONLY ON)
