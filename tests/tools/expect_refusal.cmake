# Passes only when COMMAND (its words separated by |) refuses: exit status 1 and exactly the
# lines of the file EXPECTED on stderr. A crash, a usage error or a silent pass fails.
string(REPLACE "|" ";" _command "${COMMAND}")
execute_process(COMMAND ${_command} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
file(READ "${EXPECTED}" _expected)
if(NOT _rc STREQUAL "1")
    message(FATAL_ERROR "expected a refusal (exit status 1), got ${_rc}:\n${_out}${_err}")
endif()
if(NOT _err STREQUAL _expected)
    message(FATAL_ERROR "expected the refusal\n${_expected}but the check said\n${_err}")
endif()
