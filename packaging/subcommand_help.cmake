# Writes a help2man include file with the help of every vandro-sim command, so that the man page
# holds the options of each, not only the list of commands. The commands are read from the
# program's own help, so a new command is in the page without an edit here.
#   cmake -DPROGRAM=path/to/vandro-sim -DOUTPUT=commands.h2m -P subcommand_help.cmake

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed")
endif()
string(REGEX REPLACE ".*\nSubcommands:\n" "" listing "${help}")
string(REGEX MATCHALL "(^|\n)  [a-z]+ " names "${listing}")

# Roff: the help is set as it is printed; a backslash and a line starting with a dot or an
# apostrophe would be read as requests.
function(as_roff text result)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(page "[COMMANDS]\n")
foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    execute_process(COMMAND ${PROGRAM} ${name} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${name} --help failed")
    endif()
    as_roff("${text}" text)
    string(APPEND page ".SS ${name}\n.nf\n${text}.fi\n")
endforeach()
file(WRITE ${OUTPUT} "${page}")
