# Stops this prefix's Wine server, and its helpers with it, and waits until it
# has gone, so that a fixture started next gets a server of its own. No
# server is as good as a stopped one: --kill then says 1.
execute_process(COMMAND "${WINESERVER}" --kill RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0 AND NOT result EQUAL 1)
    message(FATAL_ERROR "wineserver --kill failed (${result}): ${output}")
endif()
execute_process(COMMAND "${WINESERVER}" --wait RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "wineserver --wait failed (${result}): ${output}")
endif()

# A helper that the server was starting as it stopped (winedevice.exe, under
# load) never reached it, so --kill did not end it: it waits on a pipe of
# its own for ever, with no server. Every process that still runs with this
# prefix is ended by its id, the scan's own ancestors (this script, under
# wine-run) apart; the scan itself runs without the prefix in its
# environment, so that it never finds its own commands. A process in the
# middle of an exec, as Wine's loader often is as it starts, can read as
# having no environment, but keeps its working folder: so a Wine program
# working in the prefix counts too, and any other program there (a shell)
# does not.
set(scan [=[
prefix=$1
ancestors=" "
process=$$
while [ "$process" -gt 1 ] 2> /dev/null; do
    ancestors="$ancestors$process "
    process=$(sed 's/.*) . //; s/ .*//' "/proc/$process/stat" 2> /dev/null) || break
done
for entry in /proc/[0-9]*; do
    process=${entry#/proc/}
    case $ancestors in *" $process "*) continue ;; esac
    if grep -qzxF "WINEPREFIX=$prefix" "$entry/environ" 2> /dev/null; then
        echo "$process"
        continue
    fi
    case $(readlink "$entry/cwd" 2> /dev/null) in
    "$prefix" | "$prefix"/*)
        program=$(readlink "$entry/exe" 2> /dev/null)
        case ${program##*/} in wine*) echo "$process" ;; esac ;;
    esac
done
]=])
foreach(try RANGE 200)
    execute_process(COMMAND env -u WINEPREFIX sh -c "${scan}" sh "$ENV{WINEPREFIX}"
        OUTPUT_VARIABLE left OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(left STREQUAL "")
        return()
    endif()
    string(REPLACE "\n" ";" left "${left}")
    message(STATUS "Ending what outlived the server of $ENV{WINEPREFIX}: ${left}")
    execute_process(COMMAND kill -KILL ${left} ERROR_QUIET)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.05)
endforeach()
message(FATAL_ERROR "processes of the prefix $ENV{WINEPREFIX} outlived the server, and SIGKILL: ${left}")
