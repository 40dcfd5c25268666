# Warning flags for our own targets (not for third-party code).
add_library(boxpilot_warnings INTERFACE)
target_compile_options(boxpilot_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough)
if(BOXPILOT_WERROR)
    target_compile_options(boxpilot_warnings INTERFACE -Werror)
endif()
