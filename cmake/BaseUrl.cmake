# The back end's address gets the password and the bearer token, so it must be https. Plain http
# is accepted only for this machine (127.0.0.0/8, ::1, localhost), where the local test back end
# runs. Checked at configure time; the API client refuses the same at run time.
#
# Also usable on its own: cmake -DVORTELAN_API_BASE_URL=<address> -P cmake/BaseUrl.cmake
function(vortelan_check_base_url url)
    string(REGEX MATCH "^([A-Za-z][A-Za-z0-9+.-]*)://(\\[[^]/]*\\]|[^/:?#@]*)(:[0-9]+)?(/.*)?$" matched "${url}")
    if(NOT matched)
        message(FATAL_ERROR "VORTELAN_API_BASE_URL \"${url}\" is not an http or https address "
                            "(scheme://host[:port]).")
    endif()
    string(TOLOWER "${CMAKE_MATCH_1}" scheme)
    string(TOLOWER "${CMAKE_MATCH_2}" host)
    if(scheme STREQUAL "https" AND NOT host STREQUAL "")
        return()
    endif()
    if(NOT scheme STREQUAL "http" OR host STREQUAL "")
        message(FATAL_ERROR "VORTELAN_API_BASE_URL \"${url}\" is not an http or https address "
                            "(scheme://host[:port]).")
    endif()
    if(host STREQUAL "localhost" OR host STREQUAL "[::1]"
       OR host MATCHES "^127\\.[0-9][0-9]?[0-9]?\\.[0-9][0-9]?[0-9]?\\.[0-9][0-9]?[0-9]?$")
        return()
    endif()
    message(FATAL_ERROR "VORTELAN_API_BASE_URL \"${url}\" uses plain http to ${host}: the password "
                        "and the bearer token would travel unencrypted. Use an https address; plain "
                        "http is allowed only for this machine (127.0.0.0/8, [::1], localhost).")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vortelan_check_base_url("${VORTELAN_API_BASE_URL}")
endif()
